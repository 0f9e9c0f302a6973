#pragma once

#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/SyncWait.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Velmora::Fuzz {

// Starts the QCoreApplication the Qt readers need (FuzzInitialize.cpp calls it for every target).
void startQt(int *argc, char ***argv);

// The fuzzer's bytes as a QByteArray (no copy) and as text the way a reader receives it.
QByteArray bytes(const uint8_t *data, size_t size);
QString text(const uint8_t *data, size_t size);

// The first byte picks one of `choices` readers; the rest is their input.
struct Choice
{
    int index = 0;
    QByteArray rest;
};
std::optional<Choice> choose(const uint8_t *data, size_t size, int choices);

// A fake server on 127.0.0.1 shared by the network targets, started on first use.
Support::FakeHttpServer &server();
// Points the language-model providers and Apple Ads (API and login) at server().
void pointServicesAtServer();

// `body` in chunks cut at places `seed` chooses (anywhere, inside lines and characters too).
QList<Support::FakeReply::Part> cutAnywhere(const QByteArray &body, quint32 seed);

// Runs a reader whose refusal of bad input is an exception of type Refusal.
template<class Refusal, class Read>
void readOrRefuse(Read read)
{
    try {
        read();
    } catch (const Refusal &) {
    }
}

// Runs a task to its end; every exception it throws is an expected refusal of bad input.
template<class T>
void runToEnd(QCoro::Task<T> task)
{
    try {
        Support::syncWait(std::move(task));
    } catch (...) {
    }
}

} // namespace Velmora::Fuzz
