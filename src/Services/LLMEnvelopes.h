#pragma once

#include "Services/LLMTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The JSON objects the hosted providers answer with. Keys match exactly, unknown keys are
// ignored, a required key that is missing, null or mistyped fails the whole read, and an
// optional key that is missing or null reads as absent.
namespace Velmora::Services::LLMEnvelopes {

struct PhrasesEnvelope
{
    QStringList phrases;
};

struct IdeaEnvelope
{
    QList<IdeaComponentProposal> components;
    QStringList compoundPhrases;
};

struct ProposalsEntry
{
    QString title;
    std::optional<QList<qint64>> requests;
    std::optional<bool> buildable;
};

struct ProposalsEnvelope
{
    QList<ProposalsEntry> themes;
};

struct VerdictEnvelope
{
    QString summary;
    std::optional<QStringList> strengths;
    std::optional<QStringList> weaknesses;
    std::optional<QStringList> fixes;
};

std::optional<PhrasesEnvelope> decodePhrases(const QByteArray &bytes);
std::optional<IdeaEnvelope> decodeIdea(const QByteArray &bytes);
std::optional<ProposalsEnvelope> decodeProposals(const QByteArray &bytes);
// The numbers of {"rivals": [...]} and {"keep": [...]}.
std::optional<QList<qint64>> decodeRivals(const QByteArray &bytes);
std::optional<QList<qint64>> decodeKeep(const QByteArray &bytes);
std::optional<VerdictEnvelope> decodeVerdict(const QByteArray &bytes);
// The connection test's {"ok": bool}.
std::optional<bool> decodePong(const QByteArray &bytes);

} // namespace Velmora::Services::LLMEnvelopes
