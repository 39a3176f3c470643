// Workbooks read back by an independent Python reader (Debian's own interpreter) that prints
// {"sheets": n, "rows": n, "cells": {"row": [[kind, value, number format], ...]}} with 0-based
// rows.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <map>

struct Sheet {
    int sheets = 0;
    int rows = 0;
    std::map<int, QJsonArray> cells;  // 0-based row -> [[kind, value, format], ...]
};

// Runs python3 with the arguments (a script and what it reads) and takes in what it prints.
inline Sheet RunWorkbookReader(const QStringList& args) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), args);
    const bool finished = python.waitForFinished(180000);
    EXPECT_TRUE(finished && python.exitCode() == 0) << python.readAllStandardError().data();
    const QJsonObject json = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    Sheet sheet;
    sheet.sheets = json.value("sheets").toInt();
    sheet.rows = json.value("rows").toInt();
    const QJsonObject cells = json.value("cells").toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        sheet.cells[it.key().toInt()] = it.value().toArray();
    return sheet;
}
