/*
 * Keeps the help of platformctl once, as a table of commands plus two shared texts, and renders it
 * either as plain terminal text or as roff. The table holds text without line wrapping or markup:
 * the terminal path sends it through `wrap`, the manual path through `roff`, so neither kind of
 * layout belongs in an entry. The table is built on first use and only read afterwards, which lets
 * `find` hand out pointers into it. A command or option added to the table appears in the terminal
 * help and in the manual page without further work.
 */
#include "admin/PlatformctlHelp.h"

#include <QList>
#include <QStringList>

namespace ravo::admin {

namespace {

// The flag is printed as it stands, placeholder included, and `text` is one unwrapped run of
// words. Both pass through `roff` for the manual page, so they must be plain text without roff
// escapes of their own.
struct Option
{
    QString flag; // "--central URL"
    QString text;
};

// One command as the outputs show it. `name` is also the key that `find` compares, and the order
// of entries in the table is the order on the screen and in the manual. `details` needs a blank
// line between paragraphs, because `roffParagraphs` splits there and not at a single line break.
struct CommandHelp
{
    QString name;
    QString synopsis; // the options after the command name
    QString summary;  // one line
    QString details;  // paragraphs separated by blank lines
    QList<Option> options;
};

// The command table copies these two shared options when it is first built, so they must be
// constructed by then. Calling `commands` from a static initializer of another source file could
// run too early and copy empty options.
const Option kCentral{QStringLiteral("--central URL"), QStringLiteral("the central database (orders, slips, messages, ...)")};
const Option kCredentials{QStringLiteral("--credentials URL"),
                          QStringLiteral("the credential database (users, project rows, server addresses)")};

const QList<CommandHelp> &commands()
{
    // A local static is built by the first call, once even when several threads arrive together,
    // and lives until the program ends. References and pointers into the list therefore stay valid
    // for the callers.
    static const QList<CommandHelp> table{
        {QStringLiteral("init"),
         QStringLiteral("--central URL [--credentials URL]"),
         QStringLiteral("create or upgrade the schema"),
         QStringLiteral(
             "Creates the tables, indexes and server functions the programs need, or upgrades them; it can "
             "be run any number of times. With --credentials it also writes the portal's address file "
             "\"c:\\ravo\\pub\\proj\\dbsys_ip.ctl\" under the path root and the address rows of the "
             "credential database, so that the portal finds the platform by itself.\n\n"
             "On SQLite the address is the folder of the two files, which must be named after the site "
             "settings (database/central_database and database/credential_database, by default posdata.db "
             "and dbsys.db) and lie in one folder. On PostgreSQL it is the central URL's host: the portal "
             "connects to that host on the port of the setting database/server_port (5432 unless the site "
             "settings say otherwise) and to the databases the same two settings name."),
         {kCentral, kCredentials}},
        {QStringLiteral("demo"),
         QStringLiteral("--central URL --credentials URL [--scale N] [--seed S] [--today YYYY-MM-DD]"),
         QStringLiteral("fill the databases with a demo platform"),
         QStringLiteral(
             "Writes stores, suppliers, their links, items, slips in every state, notices, sales figures and "
             "claims, and the demo users; it prints each user with its password on standard output (no file "
             "keeps them). Users of an earlier demo lose their database logins. Like init it writes the "
             "portal's address file."),
         {kCentral,
          kCredentials,
          {QStringLiteral("--scale N"),
           QStringLiteral("size: 1 is small, 100 gives about one million slip headers with ten lines each "
                          "(default 1)")},
          {QStringLiteral("--seed S"), QStringLiteral("the random seed; the same seed gives the same data (default 1)")},
          {QStringLiteral("--today YYYY-MM-DD"), QStringLiteral("the date the demo takes as today (default: today)")}}},
        {QStringLiteral("store-sim"),
         QStringLiteral("--central URL --store CODE --vendor NO [--orders N] [--returns N] [--inquiries N] "
                        "[--sales [--today YYYY-MM-DD]] [--released N]"),
         QStringLiteral("write what a store's program writes"),
         QStringLiteral("Writes new orders, returns and inquiries with their notices for one store and one "
                        "vendor number, as the store's own program would."),
         {kCentral,
          {QStringLiteral("--store CODE"), QStringLiteral("the store's company code")},
          {QStringLiteral("--vendor NO"), QStringLiteral("the supplier's vendor number at that store")},
          {QStringLiteral("--orders N"), QStringLiteral("order slips to write (default 0)")},
          {QStringLiteral("--returns N"), QStringLiteral("return slips to write (default 0)")},
          {QStringLiteral("--inquiries N"), QStringLiteral("inquiry slips to write (default 0)")},
          {QStringLiteral("--sales"),
           QStringLiteral("upload the store's period sales, bundle sales and stock balances of the vendor's "
                          "items, as its nightly upload does (the replenishment table reads them)")},
          {QStringLiteral("--today YYYY-MM-DD"), QStringLiteral("with --sales: the day the upload takes as today")},
          {QStringLiteral("--released N"),
           QStringLiteral("source slips released for claiming: purchase, return, deduction and supplement "
                          "slips in turn, every purchase slip with its invoice record, every third one still "
                          "without invoice")}}},
        {QStringLiteral("add-user"),
         QStringLiteral("--central URL --credentials URL --user ID [--password PW] --company CODE [--name NAME] "
                        "[--level LEVEL] [--sa] [--tax-no NO]"),
         QStringLiteral("register a user of a company"),
         QStringLiteral("Registers a user and sets up the database login its composed password opens. User ids "
                        "are a lower-case letter and 1 to 7 lower-case letters or digits. Without --password "
                        "the password is asked at the terminal or read as one line from a pipe; "
                        "\"@FILE\" reads it from a file."),
         {kCentral,
          kCredentials,
          {QStringLiteral("--user ID"), QStringLiteral("the new user's id")},
          {QStringLiteral("--password PW"), QStringLiteral("its password: 4 to 8 printable characters, none three times in a row")},
          {QStringLiteral("--company CODE"), QStringLiteral("the company the user works for")},
          {QStringLiteral("--name NAME"), QStringLiteral("the user's name")},
          {QStringLiteral("--level LEVEL"), QStringLiteral("the user's level")},
          {QStringLiteral("--sa"), QStringLiteral("an operator user")},
          {QStringLiteral("--tax-no NO"), QStringLiteral("the company's business number")}}},
        {QStringLiteral("reset-password"),
         QStringLiteral("--credentials URL --user ID"),
         QStringLiteral("give a user a one-time password"),
         QStringLiteral("Prints a random one-time password once; the user must change it before the portal "
                        "starts any program."),
         {kCredentials, {QStringLiteral("--user ID"), QStringLiteral("the user whose password is reset")}}},
        {QStringLiteral("datasources"),
         QStringLiteral("--central URL --credentials URL"),
         QStringLiteral("write this user's data sources"),
         QStringLiteral("Writes the ODBC data sources the programs open (posdata, dbsysv, DBSYS, gxpodb) into "
                        "the user's ~/.odbc.ini (or the file $ODBCINI names), pointing at the given databases, "
                        "and the portal's address file, from which the portal finds the platform and writes "
                        "the data sources again at each start. This is how a PC that has never used the "
                        "platform is pointed at it."),
         {kCentral, kCredentials}},
        {QStringLiteral("logins"),
         QStringLiteral("--central URL --credentials URL"),
         QStringLiteral("set every user's database login again"),
         QStringLiteral("Sets every user's database login again, e.g. after the control record changed."),
         {kCentral, kCredentials}},
    };
    return table;
}

// Compares the whole name and its case, so "Init" or "ini" finds nothing. The pointer leads into
// the static table and must not be deleted.
const CommandHelp *find(const QString &name)
{
    for (const CommandHelp &c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Printed in the terminal overview and again as the description in the manual. The blank lines
// between its paragraphs serve both: `wrap` keeps them as empty lines and `roffParagraphs` turns
// them into paragraph breaks.
const QString kUrls = QStringLiteral(
    "URLs are sqlite:PATH or postgresql://user@host:port/database[?sslmode=MODE&sslrootcert=FILE]. The "
    "password comes from PGPASSWORD or ~/.pgpass, else platformctl asks for it at the terminal (one written "
    "into the URL works but is visible to other users until platformctl has started).\n\n"
    "init, demo, add-user and logins set up the database logins that the programs' composed passwords "
    "open: on PostgreSQL the URL's user must be allowed to create roles (CREATEROLE or superuser); on "
    "SQLite the logins are salted hashes kept in the database file.\n\n"
    "Every command is one transaction: on an error nothing is written, and one line on standard error "
    "says why.");

// One variable per line, in the form "NAME: text". `platformctlManPage` cuts each line at its
// first colon, so an entry must not contain a line break of its own, and the name needs exactly a
// colon and one blank after it. `wrap` starts a new output line for each entry.
const QString kEnvironment = QStringLiteral(
    "RAVO_SETTINGS: the site settings file (default ~/.config/ravo/ravo.ini; /etc/xdg/ravo/ravo.ini holds "
    "the documented defaults).\n"
    "RAVO_ROOT: the folder the programs' Windows paths map onto (default: the setting paths/root, else "
    "~/.local/share/ravo).\n"
    "PGPASSWORD: the password of a PostgreSQL URL.\n"
    "ODBCINI: the data-source file datasources writes (default ~/.odbc.ini).");

// Breaks `text` into lines of at most `width` characters after `indent` blanks.
QString wrap(const QString &text, int indent, int width = 100)
{
    // Greedy filling: words are added to `line` until the next one would pass `width`, which
    // counts the indent too. With indent 6 and width 100, 94 characters are left for text. The
    // result ends with a line break unless `text` is broken off at nothing, so callers append the
    // next part directly.
    QString out;
    const QString pad(indent, QLatin1Char(' '));
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // An empty line stays empty, without the indent, and that keeps the gap between
        // paragraphs: "a", an empty line and "b" come out as the same three lines.
        if (paragraph.isEmpty()) {
            out += QLatin1Char('\n');
            continue;
        }
        QString line;
        // Skipping empty parts folds runs of blanks into one, so a word is never empty and an
        // empty `line` can mean "at the start of a line".
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The 1 is the blank before the word. With indent 6 and 88 characters collected, a
            // word of 5 just fits (6 + 88 + 1 + 5 = 100), while one of 6 moves to the next line.
            // The test for an empty `line` lets a word longer than the width stand alone and
            // overflow instead of putting an empty line before it.
            if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
                out += pad + line + QLatin1Char('\n');
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        // The loop writes a line only when another word pushes it out, so the last one is still
        // pending here.
        out += pad + line + QLatin1Char('\n');
    }
    return out;
}

// The flag gets a line of its own and its text starts below it at column 6, so a long flag such as
// "--today YYYY-MM-DD" needs no column width to be worked out.
QString optionLines(const QList<Option> &options)
{
    QString out;
    for (const Option &o : options) {
        out += QStringLiteral("  %1\n").arg(o.flag);
        out += wrap(o.text, 6);
    }
    return out;
}

// roff needs its escape character, leading dots and option dashes escaped.
QString roff(QString text)
{
    // Backslashes must go first, since the later steps add backslashes that have to survive.
    // "c:\ravo" becomes "c:\eravo"; with the dashes done first, the "\-" made from a dash would be
    // turned into "\e-".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    // A bare dash may be set as a hyphen, and an option copied from the page would then not work;
    // "\-" gives the minus sign that is typed.
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // roff reads a line that begins with a dot or an apostrophe as a request and would swallow its
    // text. "\&" prints nothing but moves that character away from the start of the line. Text
    // placed after a macro on the same line does not need this.
    for (QString &line : lines)
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(QLatin1Char('\n'));
}

// Each paragraph is escaped on its own and then gets its ".PP", so the macro's leading dot is not
// escaped along with the text. The closing line break matters because the next macro counts only
// at the start of a line.
QString roffParagraphs(const QString &text)
{
    QString out;
    for (const QString &p : text.split(QStringLiteral("\n\n")))
        out += QStringLiteral(".PP\n") + roff(p) + QLatin1Char('\n');
    return out;
}

} // namespace

QString platformctlOverview()
{
    QString out = QStringLiteral("usage: platformctl COMMAND [options]\n"
                                 "       platformctl COMMAND --help\n\n"
                                 "The operator's tool of the trading platform: schema, demo platform, store "
                                 "simulator, users.\n\n"
                                 "commands:\n");
    // Names are padded to 16 characters: "init" gets twelve blanks and "reset-password", with 14
    // letters and dash, still gets two. Padding does not shorten, so a name of 16 or more would
    // touch its summary.
    for (const CommandHelp &c : commands())
        out += QStringLiteral("  %1%2\n").arg(c.name.leftJustified(16), c.summary);
    // `wrap` ends its text with a line break, so the single break added in front here and before
    // "environment:" shows as one empty line.
    out += QLatin1Char('\n') + wrap(kUrls, 0);
    out += QStringLiteral("\nenvironment:\n") + wrap(kEnvironment, 2);
    return out;
}

QString platformctlCommandHelp(const QString &command)
{
    // The name is looked up before anything is built, so an unknown command gives an empty string
    // and no half-written usage line.
    const CommandHelp *c = find(command);
    if (!c)
        return {};
    QString out = QStringLiteral("usage: platformctl %1 %2\n\n").arg(c->name, c->synopsis);
    // Summaries are stored in lower case without a full stop to suit the command list. Here the
    // same text becomes a sentence: "create or upgrade the schema" turns into "Create or upgrade
    // the schema."
    out += wrap(c->summary.left(1).toUpper() + c->summary.mid(1) + QLatin1Char('.'), 0);
    out += QLatin1Char('\n') + wrap(c->details, 0);
    out += QStringLiteral("\noptions:\n") + optionLines(c->options);
    // Written by hand because the option belongs to every command and has no entry in the table.
    out += QStringLiteral("  --help\n      this text\n");
    return out;
}

QString platformctlManPage(const QString &version)
{
    // This block is already roff, so its backslashes are markup and it must not pass through
    // `roff`. The empty third field of ".TH" is the date; leaving it empty makes the page depend
    // on the texts and the version alone.
    QString out = QStringLiteral(".TH PLATFORMCTL 1 \"\" \"ravo %1\" \"User Commands\"\n"
                                 ".SH NAME\n"
                                 "platformctl \\- operator's tool of the store/supplier trading platform\n"
                                 ".SH SYNOPSIS\n"
                                 ".B platformctl\n"
                                 ".I COMMAND\n"
                                 "[\\fIoptions\\fR]\n"
                                 ".br\n"
                                 ".B platformctl\n"
                                 ".I COMMAND\n"
                                 "\\-\\-help\n"
                                 ".SH DESCRIPTION\n")
                      .arg(version);
    out += roffParagraphs(kUrls);
    out += QStringLiteral(".SH COMMANDS\n");
    for (const CommandHelp &c : commands()) {
        out += QStringLiteral(".SS %1\n").arg(c.name);
        // The macro makes just its own line bold, so the synopsis goes on the next line in the
        // normal font. It is escaped because it is full of option dashes.
        out += QStringLiteral(".B platformctl %1\n").arg(c.name) + roff(c.synopsis) + QLatin1Char('\n');
        out += roffParagraphs(c.details);
        // ".TP" takes the next line as the tag and what follows as the indented body, so flag and
        // text must stay on separate lines in this order.
        for (const Option &o : c.options)
            out += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(o.flag), roff(o.text));
    }
    out += QStringLiteral(".SH ENVIRONMENT\n");
    for (const QString &line : kEnvironment.split(QLatin1Char('\n'))) {
        // The first colon ends the name; later ones belong to the text, as in the RAVO_ROOT entry
        // with its "(default: ...". For "RAVO_SETTINGS: the site" the colon is at 13, so the name
        // is the first 13 characters and the text starts at 15, past the colon and the blank.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        out += QStringLiteral(".TP\n.B %1\n%2\n").arg(line.left(colon), roff(line.mid(colon + 2)));
    }
    return out;
}

} // namespace ravo::admin
