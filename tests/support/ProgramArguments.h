// Hands the program a command line as main would: its name, then the given arguments.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <vector>

#include "app/command_line.h"

inline void SetProgramArguments(const QStringList& arguments) {
    std::vector<QByteArray> bytes{"brovane"};
    for (const QString& argument : arguments) bytes.push_back(QFile::encodeName(argument));
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes) argv.push_back(b.constData());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
}
