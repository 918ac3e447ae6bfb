#pragma once
// The fixture of the record card tests: a copy of the sample database, the start-up
// values the card reads, and the open teaching-load and students windows a new row
// takes its defaults from.

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "record_editor/CardSupport.h"

class CardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Keys of the first row of a query (ORDER BY given by the caller).
    qint64 firstKey(const QString& sql);

    std::unique_ptr<QWidget> loadWindow_;     // "Нагрузка", filtered by teacher 0
    std::unique_ptr<QWidget> studentWindow_;  // "Студенты", group 1
};
