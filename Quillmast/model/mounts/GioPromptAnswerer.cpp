/*
 * Collects gio's output until it ends in a prompt, then replies from the prepared answers.
 */
#include "Quillmast/model/mounts/GioPromptAnswerer.h"

#include "Quillmast/model/mounts/GioOutput.h"

GioPromptAnswerer::GioPromptAnswerer(QHash<QString, QString> answers)
    : m_answers(std::move(answers))
{
}

std::optional<QByteArray> GioPromptAnswerer::operator()(const QByteArray& output)
{
    // A prompt may arrive split over several pieces, so they are joined until a label is
    // recognised.
    m_pending += output;
    const std::optional<QString> label = GioOutput::promptLabel(m_pending);
    if (!label)
        return QByteArray();
    m_pending.clear();
    if (m_asked.contains(*label))
        return std::nullopt;
    m_asked.insert(*label);
    return m_answers.value(*label).toUtf8() + '\n';
}
