#include "core/Options.h"

namespace orvane {

Options::Options() {
    initSymbols();
}

void Options::initSymbols() {
    addr16symb = "$";
    dataSymb = "#$";
    hSymb = "$";
    zpPrefix = "$";
    withxySep = ",";
    commCoreSymb = ";";
    setSymbols();
}

void Options::setSymbols() {
    commSep = valTabComments == 1 ? cTab : std::string(" ");
    commSymb = commSep + commCoreSymb;
}

void Options::setAsterixBeforeLabels(int state) {
    std::int16_t v = static_cast<std::int16_t>(state);
    AsterixBeforeLabels = max1(v);
    labelAsterix = AsterixBeforeLabels == 1 ? "*" : "";
}

void Options::setColonAfterLabels(int state) {
    std::int16_t v = static_cast<std::int16_t>(state);
    ColonAfterLabels = max1(v);
    labelColon = ColonAfterLabels == 1 ? ":" : "";
}

std::int16_t Options::colour(int nesValue) const {
    switch (nesValue & 3) {
    case 0:
        return valClr0;
    case 1:
        return valClr1;
    case 2:
        return valClr2;
    default:
        return valClr3;
    }
}

std::int16_t max1(std::int16_t &wNum) {
    if (wNum > 1) wNum = 1;
    return wNum;
}

} // namespace orvane
