// Runs the command line in-process for tests, capturing what it prints.
// A test program that includes this links orvane::cli.
#pragma once

#include "app/Cli.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

struct CliRun {
    int rc;
    std::string out, err;
};

/// Runs nes-orvane-cli with these arguments; returns its exit status and both outputs.
inline CliRun runCli(std::vector<std::string> args) {
    args.insert(args.begin(), "nes-orvane-cli");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = orvane::cli::run(static_cast<int>(args.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {rc, std::move(out), std::move(err)};
}

/// The same, giving the exit status and putting standard output into `out`.
inline int runCli(std::vector<std::string> args, std::string &out) {
    CliRun r = runCli(std::move(args));
    out = std::move(r.out);
    return r.rc;
}

} // namespace orvane::test
