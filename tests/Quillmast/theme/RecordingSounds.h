#pragma once

#include "Quillmast/model/feedback/OperationSounds.h"

#include <QList>

namespace test {

// Keeps the events a file operation announced, in order.
class RecordingSounds : public OperationSounds
{
public:
    void play(Event event) override { played.append(event); }

    QList<Event> played;
};

}  // namespace test
