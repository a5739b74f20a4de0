// The one settings record that steers every job.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

using Flag = std::int16_t;

struct Options {
    Options(); // every default, derived texts included

    // On/off flags.
    Flag RunTrace = 1;
    Flag UseThreadBurn = 1;
    Flag StopTraceOnEnd = 1;
    Flag StopTraceOnInvalidOp = 0;
    Flag UseLabels = 1;
    Flag BranchToLabels = 1;
    Flag NoIrqVector = 0;
    Flag AsterixBeforeLabels = 0;
    Flag ColonAfterLabels = 1;
    Flag IncludeOpVal = 0;
    Flag DataWithOp = 1;
    Flag HeaderAsDB = 1;
    Flag GroupDB = 1;
    Flag BlankWithLabel = 1;
    Flag NoBlankWithBranchLabel = 1;
    Flag BlankWithJMP = 1;
    Flag SEDasInvalid = 1;
    Flag NoCodeBelow8000 = 0;
    Flag ByteAfterStackTrickJSRInv = 0;
    Flag AllowAttempt = 1;
    // Beyond the one-window listing; both off unless asked for.
    Flag AllBanks = 0;          // list and export every PRG bank at its mapper's window
    Flag ReachabilityFirst = 0; // keep what the trace reaches; the validity scan guards the rest
    Flag UndoJournal = 1;       // record every in-place change of the game so it can be undone
    /// ReachabilityFirst was given by the user (a --set, a project file), not left at its
    /// default; not a setting of its own. Where it was not, the job decides (StrongerByDefault).
    bool reachabilityChosen = false;

    // Main-window numeric settings.
    std::int16_t valLinearOnTraceFail = 1;
    std::int16_t valAddrStart16k = 0; // 0 by reset vector, 1 force $8000, 2 force $C000
    Flag valIncludeAddress = 1;
    std::int16_t addrLen = 4;
    std::int16_t inOpAddrLen = 4;
    Flag valIncludeHeader = 1;
    Flag valCommentHeader = 1;
    Flag valCommentCode = 1;
    Flag valVectorsAsLabels = 1;
    Flag valRepJMPtoSelf = 0;
    Flag valBRKas1byte = 1;
    Flag valSeperateLines = 0;
    Flag valBlankWithRTS = 1;
    std::int16_t valNoBlankIfBeforeBranch = 1;
    Flag valTabSpaceCode = 0;
    Flag valTabComments = 1;
    Flag valTabNonLabels = 0;
    Flag valAssumeSimpleEditor = 0;
    std::int16_t TabSize = 8;
    Flag dataWithOpCoreSet = 1;
    Flag valHighCode = 0;
    std::int16_t valDontAdd = 0;
    Flag valCopyName = 1;
    Flag valCopyPath = 1;
    Flag valAutoCopy = 1;
    std::int16_t valClr0 = 8, valClr1 = 9, valClr2 = 11, valClr3 = 0;
    std::int16_t valClrDivider = 5;
    Flag valAddDivider = 0;
    static constexpr std::int16_t defaultClr0 = 8, defaultClr1 = 9, defaultClr2 = 11,
                                  defaultClr3 = 0, defaultClrDivider = 5;

    // Text choices.
    std::string labelPrefix = "LBL_";
    std::string textDB = ".db";
    std::string commCoreSymb = ";";
    std::string toSelfString = "HERE";

    // Derived text pieces.
    std::string labelAsterix;
    std::string labelColon = ":";
    std::string commSep;
    std::string commSymb;
    std::string cTab = "\t";
    std::string addr16symb = "$";
    std::string hSymb = "$";
    std::string zpPrefix = "$";
    std::string dataSymb = "#$";
    std::string withxySep = ",";
    std::string decSymb;
    std::string addr8symb;

    // File naming and page limits.
    std::string outPathText;
    std::string asmFileName = "outp", asmFileExt = "txt";
    std::string bmpFileName = "outp", bmpFileExt = "bmp";
    std::string nesFileName = "outp", nesFileExt = "nes";
    std::int16_t asmMaxPagesIndex = 1;
    std::int16_t bmpMaxPagesIndex = 0;

    /// Resets the fixed symbol texts and the comment symbol, then runs setSymbols.
    void initSymbols();
    /// Recomputes commSep and commSymb from valTabComments and commCoreSymb.
    void setSymbols();
    /// The "Asterix Before Labels" handler: stores the flag and keeps labelAsterix in step.
    void setAsterixBeforeLabels(int state);
    /// The "Colon After Labels" handler: stores the flag and keeps labelColon in step.
    void setColonAfterLabels(int state);
    /// The text between mnemonic and operand and after a label: one tab with tab spacing on,
    /// else one space.
    std::string codeSeparator() const { return valTabSpaceCode == 1 ? cTab : std::string(" "); }
    /// Colour index of NES pixel value 0..3.
    std::int16_t colour(int nesValue) const;
};

/// For the length of a job whose output must hold all the code (the export, the whole-ROM
/// listing, the label files): the stronger analysis (ReachabilityFirst) unless the user chose
/// the classic rules; the setting is put back when the job ends. The one-window listing keeps
/// the setting as it is.
class StrongerByDefault {
  public:
    explicit StrongerByDefault(Options &o) : o_(o), kept_(o.ReachabilityFirst) {
        if (!o.reachabilityChosen) o.ReachabilityFirst = 1;
    }
    ~StrongerByDefault() { o_.ReachabilityFirst = kept_; }
    StrongerByDefault(const StrongerByDefault &) = delete;
    StrongerByDefault &operator=(const StrongerByDefault &) = delete;

  private:
    Options &o_;
    Flag kept_;
};

/// A check-box state (0, 1, 2 greyed) as a stored flag: 2 becomes 1; the argument is changed too.
std::int16_t max1(std::int16_t &wNum);

} // namespace orvane
