// The band format, a JSON object:
//   "name", "page" {"width", "height", "margins" {"left", "top", "right", "bottom"}},
//   "font" {"family", "sizePx", "bold"}, "textGap" {"x", "y"}, "frameWidth",
//   "bands" [{"band", "height", "dataset", "font", "objects" [object...]}]
// with the band kinds "reportTitle", "pageHeader", "columnHeader", "masterData", "footer",
// "pageFooter", and objects
//   {"left", "top", "width", "height", "text", "align" ("left", "center", "right"), "font",
//    "numberMask", "dateMask", "hideZeros", "stretch", "frame" ["left", "top", "right", "bottom"]}.
// A band's font completes the report's, an object's the band's. Unknown keys are faults, so that
// a misspelt key cannot silently change the layout.
#include "app/report/ReportTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <initializer_list>

#include "statement/FormatMask.h"

namespace {

// Every parse fault leaves through here as ReportError; the where texts grow as parsing descends,
// e.g. "report template X band 2 (masterData) object 3: ...".
[[noreturn]] void Fail(const QString& what) {
    throw ReportError(what.toStdString());
}

// Checks only that each key present is listed; required keys are checked by the readers that
// follow.
void CheckKeys(const QJsonObject& o, std::initializer_list<const char*> allowed,
               const QString& where) {
    for (const QString& key : o.keys()) {
        bool known = false;
        for (const char* a : allowed) known = known || key == QLatin1String(a);
        if (!known) Fail(where + ": unknown key \"" + key + "\"");
    }
}

// An absent optional object comes back empty, so every lookup in it is undefined and callers fall
// back to their defaults; a present value of another type, null included, fails.
QJsonObject ObjectAt(const QJsonObject& o, const char* key, const QString& where, bool required) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required) return {};
    if (!v.isObject()) Fail(where + ": \"" + key + "\" must be an object");
    return v.toObject();
}

// An absent array reads as empty: no bands, no objects or no frame sides.
QJsonArray ArrayAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return {};
    if (!v.isArray()) Fail(where + ": \"" + key + "\" must be an array");
    return v.toArray();
}

// A finite number of at least 0 (above 0 when positive is set); fallback when absent and not
// required.
double Length(const QJsonObject& o, const char* key, const QString& where, bool required,
              bool positive = false, double fallback = 0) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required) return fallback;
    if (!v.isDouble()) Fail(where + ": \"" + key + "\" must be a number");
    const double d = v.toDouble();
    // !(d >= 0) rejects NaN as well as negatives, and 1e5 caps every length. Example: 0 passes
    // unless positive is set; -1 always fails.
    if (!(d >= 0) || (positive && d == 0) || d > 1e5)
        Fail(where + ": \"" + key + "\" is out of range");
    return d;
}

// required rules out only absence; a present empty text passes.
QString Text(const QJsonObject& o, const char* key, const QString& where, bool required) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required) return {};
    if (!v.isString()) Fail(where + ": \"" + key + "\" must be a text");
    return v.toString();
}

bool Flag(const QJsonObject& o, const char* key, const QString& where, bool fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return fallback;
    if (!v.isBool()) Fail(where + ": \"" + key + "\" must be true or false");
    return v.toBool();
}

// Starts from the enclosing font and overrides only the keys present, so an empty o returns font
// unchanged; a present family must be a text and a present size a positive number.
ReportFont CompleteFont(const QJsonObject& o, ReportFont font, const QString& where) {
    CheckKeys(o, {"family", "sizePx", "bold"}, where + " font");
    if (o.contains(QLatin1String("family"))) font.Family = Text(o, "family", where, true);
    if (o.contains(QLatin1String("sizePx"))) font.SizePx = Length(o, "sizePx", where, true, true);
    font.Bold = Flag(o, "bold", where, font.Bold);
    return font;
}

// Letters and digits of any script, and the underscore.
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// A name may start with a digit; the empty text is no name.
bool IsName(QStringView s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (!IsNameChar(c)) return false;
    return true;
}

// Splits at the first dot and returns the field, then the dataset. Example: "orders.total" gives
// field "total" of dataset "orders"; "orders.a.b" fails since "a.b" holds a dot, and ".x" or "x."
// fail on an empty side.
ReportExpr FieldRef(ReportExpr::Kind kind, QStringView ref, const QString& where) {
    const qsizetype dot = ref.indexOf(u'.');
    if (dot < 0 || !IsName(ref.left(dot)) || !IsName(ref.mid(dot + 1)))
        Fail(where + ": \"" + ref.toString() + "\" is not a field (dataset.field)");
    return {kind, ref.mid(dot + 1).toString(), ref.left(dot).toString()};
}

// The fixed placeholders match exactly after trimming, case included, and anything else is read as
// a field. Example: inner " SUM( orders.total ) " trims to 19 characters, and mid(4, 14) takes "
// orders.total ", trimmed again to "orders.total".
ReportExpr Placeholder(QStringView inner, const QString& where) {
    inner = inner.trimmed();
    if (inner == u"COUNT()") return {ReportExpr::Kind::Count, {}, {}};
    if (inner == u"PAGE#") return {ReportExpr::Kind::Page, {}, {}};
    if (inner == u"TOTALPAGES#") return {ReportExpr::Kind::TotalPages, {}, {}};
    if (inner == u"DATE") return {ReportExpr::Kind::Date, {}, {}};
    if (inner.startsWith(u"SUM(") && inner.endsWith(u')'))
        return FieldRef(ReportExpr::Kind::Sum, inner.mid(4, inner.size() - 5).trimmed(), where);
    return FieldRef(ReportExpr::Kind::Field, inner, where);
}

// Cuts text into literals and placeholders in reading order. Example: "Total: [SUM(o.a)] EUR"
// gives the literal "Total: ", a sum of o.a and the literal " EUR". A "[" runs to the next "]", so
// brackets neither nest nor appear literally, while a "]" outside a placeholder stays text; an
// empty text gives no expressions.
std::vector<ReportExpr> ParseText(const QString& text, const QString& where) {
    std::vector<ReportExpr> out;
    QString literal;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0) Fail(where + ": \"[\" without \"]\" in \"" + text + "\"");
        // Adjacent literal characters are gathered into one expression, flushed only before a
        // placeholder and at the end.
        if (!literal.isEmpty()) out.push_back({ReportExpr::Kind::Literal, literal, {}});
        literal.clear();
        out.push_back(Placeholder(QStringView(text).mid(i + 1, close - i - 1), where));
        i = close + 1;
    }
    if (!literal.isEmpty()) out.push_back({ReportExpr::Kind::Literal, literal, {}});
    return out;
}

// Each mask is tried once on a sample value with default settings, so a bad mask fails when the
// template loads rather than when the report is painted; absent and empty masks stay empty.
std::string Mask(const QJsonObject& o, const char* key, const QString& where, bool isDate) {
    const std::string mask = Text(o, key, where, false).toStdString();
    if (mask.empty()) return mask;
    try {
        FormatSettings fs;
        if (isDate)
            FormatDateTime(mask, 40000, fs);
        else
            FormatFloat(mask, 1234.5, fs);
    } catch (const FormatError&) {
        Fail(where + ": \"" + key + "\" is not a valid mask");
    }
    return mask;
}

// An absent or empty alignment means left; names are matched case-sensitively.
ReportAlign Align(const QJsonObject& o, const QString& where) {
    const QString a = Text(o, "align", where, false);
    if (a.isEmpty() || a == u"left") return ReportAlign::Left;
    if (a == u"center") return ReportAlign::Center;
    if (a == u"right") return ReportAlign::Right;
    Fail(where + ": unknown alignment \"" + a + "\"");
}

// Sides combine as bits and a side named twice changes nothing; a non-text entry reads as an empty
// text and fails as an unknown side.
std::uint8_t Frame(const QJsonObject& o, const QString& where) {
    std::uint8_t frame = FrameNone;
    for (const QJsonValue v : ArrayAt(o, "frame", where)) {
        const QString side = v.toString();
        if (side == u"left")
            frame |= FrameLeft;
        else if (side == u"top")
            frame |= FrameTop;
        else if (side == u"right")
            frame |= FrameRight;
        else if (side == u"bottom")
            frame |= FrameBottom;
        else
            Fail(where + ": unknown frame side \"" + v.toString() + "\"");
    }
    return frame;
}

ReportObject ParseObject(const QJsonObject& o, const ReportFont& bandFont, const QString& where) {
    CheckKeys(o,
              {"left", "top", "width", "height", "text", "align", "font", "numberMask", "dateMask",
               "hideZeros", "stretch", "frame"},
              where);
    ReportObject obj;
    // Position, size and text are required; width must be above 0 while left, top and height may
    // be 0.
    obj.Left = Length(o, "left", where, true);
    obj.Top = Length(o, "top", where, true);
    obj.Width = Length(o, "width", where, true, true);
    obj.Height = Length(o, "height", where, true);
    obj.Text = ParseText(Text(o, "text", where, true), where);
    obj.Font = CompleteFont(ObjectAt(o, "font", where, false), bandFont, where);
    obj.Align = Align(o, where);
    obj.NumberMask = Mask(o, "numberMask", where, false);
    obj.DateMask = Mask(o, "dateMask", where, true);
    obj.HideZeros = Flag(o, "hideZeros", where, false);
    obj.Stretch = Flag(o, "stretch", where, false);
    obj.Frame = Frame(o, where);
    return obj;
}

ReportBandKind BandKind(const QString& name, const QString& where) {
    static const std::pair<const char*, ReportBandKind> kinds[] = {
        {"reportTitle", ReportBandKind::ReportTitle},
        {"pageHeader", ReportBandKind::PageHeader},
        {"columnHeader", ReportBandKind::ColumnHeader},
        {"masterData", ReportBandKind::MasterData},
        {"footer", ReportBandKind::Footer},
        {"pageFooter", ReportBandKind::PageFooter},
    };
    for (const auto& [text, kind] : kinds)
        if (name == QLatin1String(text)) return kind;
    Fail(where + ": unknown band \"" + name + "\"");
}

ReportBand ParseBand(const QJsonObject& o, const ReportFont& reportFont, const QString& where) {
    CheckKeys(o, {"band", "height", "dataset", "font", "objects"}, where);
    ReportBand band;
    // The kind is read first so that later messages name it.
    band.Kind = BandKind(Text(o, "band", where, true), where);
    const QString at = where + " (" + Text(o, "band", where, true) + ")";
    band.Height = Length(o, "height", at, true);
    // Only the data band needs a dataset, and its name must pass IsName; other bands accept any
    // dataset text, an empty one included.
    band.Dataset = Text(o, "dataset", at, band.Kind == ReportBandKind::MasterData);
    if (band.Kind == ReportBandKind::MasterData && !IsName(band.Dataset))
        Fail(at + ": the data band needs a dataset name");
    const ReportFont font = CompleteFont(ObjectAt(o, "font", at, false), reportFont, at);
    const QJsonArray objects = ArrayAt(o, "objects", at);
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QString objWhere = at + " object " + QString::number(i + 1);
        // Objects are counted from 1 in messages and must each be a JSON object.
        if (!objects[i].isObject()) Fail(objWhere + ": must be an object");
        band.Objects.push_back(ParseObject(objects[i].toObject(), font, objWhere));
    }
    return band;
}

}  // namespace

// Returns the first band of the kind or null; the parser rejects a second band of a kind, so in a
// parsed template the first is the only one.
const ReportBand* ReportTemplate::Band(ReportBandKind kind) const {
    for (const ReportBand& b : Bands)
        if (b.Kind == kind) return &b;
    return nullptr;
}

ReportTemplate ParseReportTemplate(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        Fail("report template: " + error.errorString() + " at offset " +
             QString::number(error.offset));
    if (!doc.isObject()) Fail("report template: not a JSON object");
    const QJsonObject root = doc.object();
    CheckKeys(root, {"name", "page", "font", "textGap", "frameWidth", "bands"}, "report template");

    ReportTemplate t;
    // The name is read first so that every later message names the template.
    t.Name = Text(root, "name", "report template", true);
    const QString where = "report template " + t.Name;

    const QJsonObject page = ObjectAt(root, "page", where, true);
    CheckKeys(page, {"width", "height", "margins"}, where + " page");
    t.PageWidth = Length(page, "width", where + " page", true, true);
    t.PageHeight = Length(page, "height", where + " page", true, true);
    // Margins are optional, each side 0 when absent.
    const QJsonObject margins = ObjectAt(page, "margins", where + " page", false);
    CheckKeys(margins, {"left", "top", "right", "bottom"}, where + " margins");
    t.MarginLeft = Length(margins, "left", where + " margins", false);
    t.MarginTop = Length(margins, "top", where + " margins", false);
    t.MarginRight = Length(margins, "right", where + " margins", false);
    t.MarginBottom = Length(margins, "bottom", where + " margins", false);
    // Together the margins must leave paper. Example: on a 210 mm page, margins 105 and 105 fail,
    // while 104 and 105 pass.
    if (t.MarginLeft + t.MarginRight >= t.PageWidth || t.MarginTop + t.MarginBottom >= t.PageHeight)
        Fail(where + ": the margins leave no room on the page");

    // The report font is required and must end up with a family and a positive size; band and
    // object fonts start from it.
    const ReportFont font = CompleteFont(ObjectAt(root, "font", where, true), ReportFont{}, where);
    if (font.Family.isEmpty() || font.SizePx <= 0)
        Fail(where + ": the font needs a family and a size");

    // Text gaps and frame width are optional and default to 0.
    const QJsonObject gap = ObjectAt(root, "textGap", where, false);
    CheckKeys(gap, {"x", "y"}, where + " textGap");
    t.GapX = Length(gap, "x", where + " textGap", false);
    t.GapY = Length(gap, "y", where + " textGap", false);
    t.FrameWidth = Length(root, "frameWidth", where, false);

    const QJsonArray bands = ArrayAt(root, "bands", where);
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const QString bandWhere = where + " band " + QString::number(i + 1);
        if (!bands[i].isObject()) Fail(bandWhere + ": must be an object");
        ReportBand band = ParseBand(bands[i].toObject(), font, bandWhere);
        // Bands keep their order from the array, and each kind may appear once.
        if (t.Band(band.Kind)) Fail(bandWhere + ": this kind of band is there twice");
        t.Bands.push_back(std::move(band));
    }
    return t;
}

// The resources live in the static app library: registering them here makes sure the linker
// keeps them.
static void InitReportResources() {
    Q_INIT_RESOURCE(report);
}

ReportTemplate LoadReportTemplate(const QString& aResourceName) {
    InitReportResources();
    // The name must be non-empty and hold no slash, so it picks only a file directly under
    // ":/report/"; a missing file gives the same message.
    QFile file(":/report/" + aResourceName + ".json");
    if (aResourceName.isEmpty() || aResourceName.contains(u'/') || !file.open(QIODevice::ReadOnly))
        Fail("Report template not found: " + aResourceName);
    return ParseReportTemplate(file.readAll());
}
