#pragma once

// The application's quit request. An operation that makes it returns at
// once, and so does each of its callers: they check Requested(). While an
// event loop runs, the request also ends it with exit code 0.
//
// Once the loops have been told to end, every loop returns at once, a modal
// box's too: a message asked for after that never comes up. An operation
// that still has to tell the user what became of its work after a step of
// it may have requested the quit (a restore whose reopening failed) holds
// the end of the loops back with a SayFirst: the request counts at once, and
// the loops end when the last SayFirst goes, after its messages have been
// seen.
class QuitRequest {
public:
    static void Request();
    static bool Requested();
    // Forgets the request (tests that exercise several failures in turn).
    static void Clear();

    class SayFirst {
    public:
        SayFirst();
        ~SayFirst();
        SayFirst(const SayFirst&) = delete;
        SayFirst& operator=(const SayFirst&) = delete;
    };
};
