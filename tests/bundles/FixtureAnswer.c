/* The code of a fixture bundle: a function and a constant that answer the
 * number the library was built with, so that a test can tell which bundle's
 * code it reached. */
#ifndef TREVALUNE_FIXTURE_ANSWER
#error "build with TREVALUNE_FIXTURE_ANSWER set"
#endif

__attribute__((visibility("default"))) int TrevaluneFixtureAnswer(void) {
    return TREVALUNE_FIXTURE_ANSWER;
}

__attribute__((visibility("default"))) const int TrevaluneFixtureNumber = TREVALUNE_FIXTURE_ANSWER;
