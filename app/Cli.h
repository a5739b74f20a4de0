// The command-line twin: one function per subcommand, each returning an exit status
// (0 completed, 1 refused or stopped, 2 usage error).
#pragma once

#include "core/FileIo.h"
#include "core/Workspace.h"
#include "engine/OutsideFacts.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace orvane::cli {

struct Job {
    Workspace ws;
    std::string game;   // absolute path of GAME
    std::string bitmap; // absolute path of IMAGE (insert)
    int pages = -1;     // extract --pages
    bool specialAddress = false;
    bool stripByte7 = false; // clean --strip-byte7
    int mapper = -1;         // clean --mapper
    bool mapperGiven = false;
    std::string address;            // peek/poke ADDRESS
    bool addressGiven = false;      // peek without ADDRESS shows the Reset vector
    std::vector<std::string> bytes; // poke HEXBYTE...
    std::string exportDir;          // export: the source folder, with a final separator
    bool verify = false;            // export --verify
    std::string format = "bmp";     // extract --format
    int page = -1;                  // insert --page (-1: the first page, unchecked)

    std::string cdl;                        // --cdl FILE (absolute)
    std::vector<std::string> labelFiles;    // --labels FILE... (absolute)
    std::string projectFile;                // --project FILE (absolute)
    std::shared_ptr<const Project> project; // the project read from it, checked for the game
    std::string labelFormat = "nl";         // labels --format
    bool quiet = false;                     // -q: progress lines are dropped, results are not
    /// Why the job stopped with exit status 1 when no status line says so; standard error
    /// gets it.
    std::string refusal;
    /// What the job returns besides its exit status: every file it wrote, in order.
    std::vector<std::string> written;

    /// The outside facts the analysing jobs take.
    FactSources factSources() const {
        FactSources f;
        f.cdlPath = cdl;
        f.labelPaths = labelFiles;
        f.projectPath = projectFile;
        f.project = project.get();
        return f;
    }
};

/// Runs `work` (which returns an exit status) and keeps every file it writes in job.written.
template <class Work> int recordingWrites(Job &job, Work &&work) {
    WriteRecord record;
    const int rc = work();
    job.written = record.files();
    return rc;
}

/// A result of the job (peek's view): a status line like any other, and printed as well when
/// -q drops the status lines, since it is what the command was run for.
void showResult(Job &job, const std::string &line);

/// The code/data log and label files of a run, for the refusals that are about them.
struct FactPaths {
    std::string cdl;
    std::vector<std::string> labels;
    std::string sourceFolder; // export: the folder a failed verification built in
};

/// Prints each status line once it is complete, exactly as the status panel shows it, to
/// `out` (nothing when it is null), and hands it on at once (a pipe sees each line as it
/// comes); a refusal or error goes to standard error as well, with the path it is about.
class StatusPrinter {
  public:
    StatusPrinter(Workspace &ws, std::FILE *out);
    ~StatusPrinter() {
        flush();
        ws_.status.setListener(nullptr);
    }
    void flush();
    void setFactPaths(FactPaths paths) { facts_ = std::move(paths); }
    /// For commands whose refusals ("Attempt failed...") name files of their own: the path
    /// each refusal line is about, in place of the game jobs' rules.
    void setPathOf(std::function<std::string(const std::string &line)> pathOf) {
        pathOf_ = std::move(pathOf);
    }
    /// For a job that stopped with exit status 1: when no refusal has gone to standard error,
    /// `refusal` (or else the last status line) goes there with the path it is about.
    void reportStop(const std::string &refusal);

  private:
    void complete(const std::string &line);
    /// The line as standard error repeats it; with `always`, also a line that is no refusal.
    std::string errorOf(const std::string &line, bool always) const;

    Workspace &ws_;
    std::FILE *out_;
    bool pending_ = false;
    bool reported_ = false;
    FactPaths facts_;
    std::function<std::string(const std::string &)> pathOf_;
};

/// A status line as standard error repeats it: the line without its final stop, then the path
/// it is about ("Attempt failed: NES game not found: /x/y.nes"); "" for a line that reports no
/// refusal or error.
std::string errorWithPath(const std::string &line, const Workspace &ws,
                          const FactPaths *facts = nullptr);

/// Prints "Error: <msg>" on standard error and returns 2.
int usageError(const std::string &msg);
/// A path as given on the command line made absolute: "~/" as the windows take it (for paths
/// the shell did not expand, "--out-dir=~/x"), else from the working folder.
std::string absolutePath(const std::string &given);

// The jobs: each returns its exit status and leaves the files it wrote in job.written.
int cmdDisassemble(Job &job);
int cmdExtract(Job &job);
int cmdInsert(Job &job);
int cmdAnalyse(Job &job);
int cmdClean(Job &job);
int cmdPeek(Job &job);
int cmdPoke(Job &job);
int cmdExport(Job &job);
int cmdLabels(Job &job);
int cmdSettings(Job &job);

/// `patch create`, `patch apply` and `undo`, added to the parser.
struct PatchCommands;
std::shared_ptr<PatchCommands> addPatchCommands(CLI::App &app);
/// Runs the patch or undo command that was parsed; -1 when none was.
int runPatchCommands(PatchCommands &commands, bool quiet);

/// Parses argv and runs the subcommand; the whole program apart from main().
int run(int argc, char **argv);

} // namespace orvane::cli
