// The application tests run with the program's application object on the
// offscreen platform, so that style sheets, widgets and picture decoding
// work without a display. Exceptions reach the tests rather than the
// program's message window, except where a test switches that on.
#include <gtest/gtest.h>

#include "KelvarisApplication.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kelvaris::TKelvarisApplication::ShowsExceptions = false;
    kelvaris::TKelvarisApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
