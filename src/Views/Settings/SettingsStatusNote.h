#pragma once

// The status note is shared with the Apple Ads confirmation sheet, so it lives in the kit.
#include "Views/Kit/SettingsStatusNote.h"
