#include "app/Cli.h"

int main(int argc, char **argv) {
    return orvane::cli::run(argc, argv);
}
