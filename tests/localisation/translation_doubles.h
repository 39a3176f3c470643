// Test doubles for the translation engine: windows that record what the engine hands them, and
// a temporary folder to write language files into.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "localisation/translator.h"

// Records every entry as "id=text" and the end of a translation as "post"; with a journal, also
// appends "section:" plus the same text there, so the order across windows shows.
class RecordingWindow : public ITranslatable {
public:
    explicit RecordingWindow(QString section, std::vector<std::string>* journal = nullptr)
        : section_(std::move(section)), journal_(journal) {}

    void Translate(quint16 iKey, const QString& value) override {
        Record(std::to_string(iKey) + "=" + value.toStdString());
    }
    QString GetTranslateSectionName() const override { return section_; }
    void PostTranslate() override {
        Record("post");
        if (onPostTranslate) onPostTranslate();
    }

    std::vector<std::string> calls;
    std::function<void()> onPostTranslate;

private:
    void Record(const std::string& call) {
        calls.push_back(call);
        if (journal_ != nullptr) journal_->push_back(section_.toStdString() + ":" + call);
    }

    QString section_;
    std::vector<std::string>* journal_;
};

// Behaves as the program's windows do: registers through its first translation when created and
// withdraws when destroyed.
class EnrolledWindow : public RecordingWindow {
public:
    EnrolledWindow(TVarmothTranslator& engine, QString section,
                   std::vector<std::string>* journal = nullptr)
        : RecordingWindow(std::move(section), journal), engine_(engine) {
        engine_.Translate(this);
    }
    ~EnrolledWindow() override { engine_.RemoveForm(this); }

private:
    TVarmothTranslator& engine_;
};

class LanguageFolder {
public:
    LanguageFolder() { EXPECT_TRUE(dir_.isValid()); }

    // The folder with a trailing "/", as the engine lists it.
    QString Path() const { return dir_.path() + "/"; }

    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = Path() + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
        return path;
    }

private:
    QTemporaryDir dir_;
};
