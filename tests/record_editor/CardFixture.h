#pragma once
// The fixture of the record card tests: a copy of the sample database, the start-up
// values the card reads, and the filters of the teaching-load and students windows the
// cards are requested from (DirectoryFilters).

#include <gtest/gtest.h>

#include "record_editor/CardSupport.h"

class CardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Keys of the first row of a query (ORDER BY given by the caller).
    qint64 firstKey(const QString& sql);
};
