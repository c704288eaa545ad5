#pragma once

// The application's quit request. An operation that makes it returns at
// once, and so does each of its callers: they check Requested(). While an
// event loop runs, the request also ends it with exit code 0.
class QuitRequest {
public:
    static void Request();
    static bool Requested();
    // Forgets the request (tests that exercise several failures in turn).
    static void Clear();
};
