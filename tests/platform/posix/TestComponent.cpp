// A component for the loader tests: one exported entry point with a known answer.
extern "C" __attribute__((visibility("default"))) int QuarloTestAnswer() { return 42; }
