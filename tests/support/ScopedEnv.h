// An environment variable set or unset for one scope and given back its former state after.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

class ScopedEnv {
public:
    // No value: the variable is unset for the scope.
    ScopedEnv(const char* name, std::optional<QString> value)
        : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name)) {
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* FName;
    QByteArray FOld;
    bool FHad;
};
