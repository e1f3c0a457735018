/*
 * Checks what a raised error carries, its number, description and line, and which text an unknown
 * number gets.
 */
#include "runtime/Error.h"
#include <gtest/gtest.h>

TEST(Error, CarriesNumberStandardDescriptionAndRaiseLine)
{
    int line = 0;
    try {
        // The raise must stay on the very next line, since Line() is expected to be that of the
        // call.
        line = __LINE__ + 1;
        zv::Raise(zv::err::TypeMismatch);
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 13);
        EXPECT_EQ(e.Description(), "Type mismatch");
        EXPECT_EQ(e.Line(), line);
        EXPECT_STREQ(e.what(), "13 / Type mismatch");
        return;
    }
    FAIL() << "no error raised";
}

TEST(Error, KeepsAGivenDescriptionAndNamesUnknownNumbers)
{
    zv::Error given(3021, "Either BOF or EOF is True");
    EXPECT_EQ(given.Description(), "Either BOF or EOF is True");
    EXPECT_EQ(zv::ErrorText(31999), "Application-defined or object-defined error");
}
