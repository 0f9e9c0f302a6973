/*
 * Keeps one process-wide model behind a mutex. An empty slot is filled on the next shared() call,
 * so that call never returns null and setting null acts as a reset.
 */
#include "Services/OnDeviceModel.h"

#include <mutex>

namespace Velmora::Services {

namespace {

std::mutex &modelMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<OnDeviceModel> &installedModel()
{
    static std::shared_ptr<OnDeviceModel> model;
    return model;
}

} // namespace

std::shared_ptr<OnDeviceModel> OnDeviceModel::shared()
{
    std::lock_guard lock(modelMutex());
    if (!installedModel())
        installedModel() = std::make_shared<UnavailableOnDeviceModel>();
    // The pointer is copied before the lock is released, so the caller's model outlives a later
    // replacement.
    return installedModel();
}

void OnDeviceModel::setShared(std::shared_ptr<OnDeviceModel> model)
{
    std::lock_guard lock(modelMutex());
    installedModel() = std::move(model);
}

} // namespace Velmora::Services
