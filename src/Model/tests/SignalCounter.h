#pragma once

#include <QObject>

// Counts emissions of one signal (Qt Test is not linked into these programs).
class SignalCounter final
{
public:
    template<class Sender, class Signal>
    SignalCounter(const Sender *sender, Signal signal)
    {
        m_connection = QObject::connect(sender, signal, [this] { ++m_count; });
    }
    SignalCounter(const SignalCounter &) = delete;
    SignalCounter &operator=(const SignalCounter &) = delete;
    ~SignalCounter() { QObject::disconnect(m_connection); }

    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};
