#pragma once

#include <QString>

#include <exception>

namespace Velmora::Store {

// Why a keyword of a refresh could not be measured.
enum class MeasurementFailure {
    unreachable, // no connection, or no answer in time
    limited,     // the App Store turned requests away for a while (429, 403)
    serverError, // a 5xx status
    refused,     // another failing status, or an address that could not be built
    unreadable,  // an answer that is not a search or hint reply
    other,
};

// The kind of a measurement's exception.
MeasurementFailure measurementFailureOf(const std::exception &error);

// The end of the sentence for one kind, e.g. "the App Store could not be reached."
QString measurementFailureReason(MeasurementFailure failure);

// "3 keywords could not be measured: the App Store could not be reached." (singular for one).
QString measurementFailureSentence(int count, MeasurementFailure failure);

} // namespace Velmora::Store
