#include <cstdio>

int main()
{
    std::fputs("Quorvel is being built.\n", stderr);
    return 1;
}
