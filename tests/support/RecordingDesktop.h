// A desktop that notes the message boxes and opened addresses instead of showing them, and
// answers every box with Answer.
#pragma once

#include <QString>
#include <QUrl>
#include <vector>

#include "app/utils.h"

class RecordingDesktop : public IDesktopServices {
public:
    struct Box {
        QString Text, Caption;
        unsigned Flags;
    };
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
        Boxes.push_back({text, caption, flags});
        return Answer;
    }
    void OpenUrl(const QUrl& url) override { Opened.push_back(url); }

    std::vector<Box> Boxes;
    std::vector<QUrl> Opened;
    int Answer = IDOK;
};
