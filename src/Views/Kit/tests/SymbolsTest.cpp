#include "Views/Kit/SymbolAudit.h"
#include "Views/Kit/Symbols.h"

#include <QColor>
#include <QImage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora::Views;

namespace {

// Every literal of the form symbol names take ("tablecells", "link.badge.plus") in the views and
// the application, with the file and line it stands on. A dotted literal counts unless it names a
// file, a stored key or a D-Bus name ("org.freedesktop.appearance"); a single word counts only on a line that hands it to something drawing
// a symbol, outside the line's own texts (the option name "qwindowicon" draws nothing).
struct Use {
    QString name;
    QString where;
};

std::vector<Use> symbolLiterals()
{
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    static const QRegularExpression anyLiteral(QStringLiteral("\"[^\"]*\""));
    static const QRegularExpression symbolContext(
        QStringLiteral("[Ss]ymbol|[Ii]con|Glyph|systemImage|MenuBarButton|addButton|centredMessage|ActCard|PillButton"));
    static const QRegularExpression keyContext(
        QStringLiteral("trace\\(|[Kk]ey\\b|Key\\(|setObjectName|QSettings|\\.value\\(|setValue\\("));
    static const QStringList fileEndings{QStringLiteral("ini"), QStringLiteral("sqlite"), QStringLiteral("sock"),
                                         QStringLiteral("png"), QStringLiteral("desktop"), QStringLiteral("log"),
                                         QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("svg"),
                                         QStringLiteral("txt"), QStringLiteral("env"), QStringLiteral("com")};
    const QString source = QDir::cleanPath(QStringLiteral(VELMORA_TEST_DATA_DIR "/../../../.."));
    std::vector<Use> uses;
    for (const QString &folder : {QStringLiteral("/Views"), QStringLiteral("/App")}) {
        QDirIterator files(source + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(QLatin1String("/tests/")) || path.contains(QLatin1String("/testing/"))
                || path.contains(QLatin1String("/benchmarks/")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            QTextStream in(&file);
            for (int lineNumber = 1; !in.atEnd(); ++lineNumber) {
                const QString line = in.readLine();
                if (line.trimmed().startsWith(QLatin1String("//")))
                    continue;
                for (auto match = literal.globalMatch(line); match.hasNext();) {
                    const QString name = match.next().captured(1);
                    if (name.contains(QLatin1Char('.'))) {
                        if (fileEndings.contains(name.section(QLatin1Char('.'), -1)) || keyContext.match(line).hasMatch()
                            || name.startsWith(QLatin1String("org.")))
                            continue;
                    } else if (!symbolContext.match(QString(line).replace(anyLiteral, QStringLiteral("\"\""))).hasMatch()) {
                        continue;
                    }
                    uses.push_back({name, path.mid(source.size() + 1) + QLatin1Char(':') + QString::number(lineNumber)});
                }
            }
        }
    }
    return uses;
}

} // namespace

TEST(SymbolsTest, EverySymbolNameTheCodeUsesMapsToAnIcon)
{
    const std::vector<Use> uses = symbolLiterals();
    // The scan itself works: it finds names the views are known to draw.
    ASSERT_GT(uses.size(), 100u);
    for (const char *known : {"tablecells", "macwindow", "link.badge.plus", "sparkle.magnifyingglass"})
        EXPECT_TRUE(std::any_of(uses.begin(), uses.end(), [&](const Use &use) { return use.name == known; })) << known;
    for (const Use &use : uses)
        EXPECT_FALSE(Symbols::iconFile(use.name).isEmpty()) << use.name.toStdString() << " at " << use.where.toStdString();
}

TEST(SymbolsTest, ANameWithoutAnIconIsDrawnAsThePlaceholderAndRemembered)
{
    SymbolAudit::forgetMissingSymbols();
    Symbols::image(QStringLiteral("tablecells"), 16, Qt::black);
    EXPECT_TRUE(SymbolAudit::missingSymbols().isEmpty());
    const QString unknown = QStringLiteral("no.such.symbol");
    EXPECT_TRUE(Symbols::iconFile(unknown).isEmpty());
    const QImage first = Symbols::image(unknown, 16, Qt::black);
    EXPECT_EQ(SymbolAudit::missingSymbols(), QStringList{unknown});
    // Drawn again from the cache after a forget: still reported.
    SymbolAudit::forgetMissingSymbols();
    EXPECT_EQ(Symbols::image(unknown, 16, Qt::black), first);
    EXPECT_EQ(SymbolAudit::missingSymbols(), QStringList{unknown});
    SymbolAudit::forgetMissingSymbols();
}
