// The broker library's companion: loaded before it and never called.
extern "C" __attribute__((visibility("default"))) int WzKernelPresent() { return 1; }
