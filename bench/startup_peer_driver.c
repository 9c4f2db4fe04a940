/* The yardstick of bench/startup_vs_c.sh: a plain C program that starts, prints one version
 * line as `lumagrid-convert --version` does, and ends. */
#include <stdio.h>

int main(void) {
    printf("startup_peer_driver 1.0\n");
    return 0;
}
