// A process started in the user's locale, as the program, its tools and its tests are: what the C library's
// number conversions write and read once the application object is made, the decimal the regional settings
// take from the same environment, and the locale of the characters.
#include "runtime/Regional.h"

#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    char written[32];
    std::snprintf(written, sizeof written, "%.2f", 39.32);
    const bool read = std::strtod("39.32", nullptr) == 39.32;
    std::printf("%s %s %s %s\n", written, read ? "read" : "misread",
                zv::RegionalSettings::FromEnvironment().decimal.toUtf8().constData(),
                std::setlocale(LC_CTYPE, nullptr));
    return 0;
}
