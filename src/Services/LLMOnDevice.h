#pragma once

#include "Services/OnDeviceModel.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace Velmora::Services {

// One on-device generation of `Output` in a fresh session; none when the model is unavailable,
// the generation fails, or its content does not read as `Output`.
template<class Output>
QCoro::Task<std::optional<Output>> generateOnDevice(QString instructions, QString prompt)
{
    const auto model = OnDeviceModel::shared();
    if (!model || !model->isAvailable())
        co_return std::nullopt;
    std::optional<QJsonObject> content;
    try {
        content = co_await model->respond(std::move(instructions), std::move(prompt), Output::schema());
    } catch (...) {
        co_return std::nullopt;
    }
    if (!content)
        co_return std::nullopt;
    co_return Output::fromGenerated(*content);
}

} // namespace Velmora::Services
