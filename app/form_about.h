// The About window: product name, version, links to the product's and the maker's web sites and the
// copyright notice. Its texts stay English.
#pragma once

#include <QDialog>
#include <memory>

class QLabel;

namespace Ui {
class TfmAbout;
}

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
    ~TfmAbout() override;

    // Shows the window modally and frees it when it closes.
    static void ShowForm(const QString& ProductName, const QString& ProductVersion,
                         const QString& ProductURL, int FirstYear);
    // The maker's notice for the years from FirstYear to this year.
    static QString GetCopyright(int FirstYear);
    static QString GetCopyright(int FirstYear, int CurrentYear);

    // Puts the product's texts, links and icon in place (the window's content before it shows).
    void Fill(const QString& ProductName, const QString& ProductVersion, const QString& ProductURL,
              int FirstYear);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the link's hint when it has one, else its caption.
    void wwwClick(const QLabel* link);
    void laCopyrightClick();
    void wwwMouseEnter(QLabel* link);
    void wwwMouseLeave(QLabel* link);

    std::unique_ptr<Ui::TfmAbout> ui;
};
