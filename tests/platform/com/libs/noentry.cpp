// A library without registration entries.
extern "C" __attribute__((visibility("default"))) int NotAComponent()
{
    return 1;
}
