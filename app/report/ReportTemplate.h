// Report templates: one page format and bands of text objects whose texts may hold placeholders,
// read from the program's own band format (JSON) in the resources. Lengths are millimetres (from
// the page's left margin and the band's top), font sizes pixels at 96 dpi.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A template that is missing or cannot be read, or a report that cannot be prepared or written.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReportFont {
    QString Family;
    double SizePx = 0;
    bool Bold = false;
};

// One piece of an object's text. Placeholders are written in brackets: [frDB.payee] (a field of
// the current record of the dataset frDB), [COUNT()], [SUM(frDB.inflow)], [PAGE#],
// [TOTALPAGES#] and [DATE] (the date of printing).
struct ReportExpr {
    enum class Kind { Literal, Field, Count, Sum, Page, TotalPages, Date };
    Kind What = Kind::Literal;
    QString Text;     // the literal text, or the field name
    QString Dataset;  // for Field and Sum
};

enum class ReportAlign { Left, Center, Right };

enum ReportFrame : std::uint8_t {
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
};

struct ReportObject {
    double Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<ReportExpr> Text;
    ReportFont Font;
    ReportAlign Align = ReportAlign::Left;
    // Number values use NumberMask and date values DateMask when given; otherwise numbers are
    // written as general float text and dates in the regional short date form.
    std::string NumberMask;
    std::string DateMask;
    // A value that is zero (a number, or a text that reads as zero) is written as nothing.
    bool HideZeros = false;
    // The object grows downwards to hold all of its text, and its band with it; any other
    // object is clipped to its box.
    bool Stretch = false;
    std::uint8_t Frame = FrameNone;
};

enum class ReportBandKind { ReportTitle, PageHeader, ColumnHeader, MasterData, Footer, PageFooter };

struct ReportBand {
    ReportBandKind Kind = ReportBandKind::ReportTitle;
    double Height = 0;
    QString Dataset;  // the master data band's dataset
    std::vector<ReportObject> Objects;
};

struct ReportTemplate {
    QString Name;
    double PageWidth = 0, PageHeight = 0;
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    // Space between an object's box and its text, horizontally and vertically.
    double GapX = 0, GapY = 0;
    double FrameWidth = 0;
    // Each kind at most once, in the template's order.
    std::vector<ReportBand> Bands;

    // nullptr when the template has no such band.
    const ReportBand* Band(ReportBandKind kind) const;
};

// Raises ReportError, naming the fault, when json is not a valid template.
ReportTemplate ParseReportTemplate(const QByteArray& json);

// The template stored in the resources under aResourceName; raises ReportError when there is none
// or it is not valid.
ReportTemplate LoadReportTemplate(const QString& aResourceName);
