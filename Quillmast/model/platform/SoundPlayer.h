#pragma once

class QString;

// Plays a named event sound of the desktop's sound theme.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Returns at once. A name the theme lacks, or no sound server, is silence.
    virtual void playEvent(const QString& name) = 0;
};
