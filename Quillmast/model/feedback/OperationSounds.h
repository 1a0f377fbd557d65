#pragma once

// Where the file operations announce their end with a sound. Whether one is
// heard (the theme, the user's setting) is for the implementation to say.
class OperationSounds
{
public:
    enum class Event { operationComplete, delete_, conflict, error };

    virtual ~OperationSounds() = default;
    // Returns at once; the sound plays in the background.
    virtual void play(Event event) = 0;
};
