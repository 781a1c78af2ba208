/*
 * Installs and removes the menu entries that let four file managers start the host over a
 * selection. Three are whole files written atomically with fixed permissions. The fourth is
 * Thunar's shared uca.xml, merged by loading it as XML, dropping any action with our unique id and
 * appending a fresh one. Paths follow the XDG variables, falling back to HOME's defaults. Each
 * target is tried even after an earlier one fails, and every reason is appended to *error.
 */
#include "shellhost/Integration.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <cstdlib>

namespace shellhost {

namespace {

QString Env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

QString DataHome() {
  QString d = Env("XDG_DATA_HOME");
  // A value that does not start with "/" (unset, empty or relative) is ignored, so ~/.local/share
  // is used instead.
  return d.startsWith('/') ? d : Env("HOME") + "/.local/share";
}

QString ConfigHome() {
  QString c = Env("XDG_CONFIG_HOME");
  return c.startsWith('/') ? c : Env("HOME") + "/.config";
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

// QSaveFile writes a temporary file and only commit replaces the target; if any step fails, the
// uncommitted file is discarded and the old one stays.
bool WriteAtomically(const QString& path, const QByteArray& bytes, QFile::Permissions perms, std::string* error) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    if (error) *error += "cannot make the folder of " + S(path) + "\n";
    return false;
  }
  QSaveFile f(path);
  // A short write counts as a failure like a failed open or commit.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.setPermissions(perms) || !f.commit()) {
    if (error) *error += "cannot write " + S(path) + ": " + S(f.errorString()) + "\n";
    return false;
  }
  return true;
}

// A Desktop Entry string value: backslashes doubled, line ends as escapes.
QString DesktopString(const QString& v) {
  // Desktop Entry string values escape backslashes and control characters, so an Exec built by
  // ExecLine has each backslash doubled again.
  QString out;
  for (QChar c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// A shell script word in single quotes.
QString ShellQuote(const QString& s) {
  QString q = s;
  // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  q.replace('\'', "'\\''");
  return '\'' + q + '\'';
}

// rwxr-xr-x for the service menu and the Nautilus script; kPlain is rw-r--r--.
const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

const char* kName = "Vantro folder list";
const char* kComment = "Copy or move the selection into a folder of the folder list";

// Reads uca.xml into doc; a missing file gives an empty <actions/>.
bool LoadThunar(const QString& path, QDomDocument& doc, std::string* error) {
  QFile f(path);
  // A missing file is not an error: a new document with the XML declaration and an empty <actions>
  // root is returned.
  if (!f.exists()) {
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    doc.appendChild(doc.createElement("actions"));
    return true;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error += "cannot read " + S(path) + "\n";
    return false;
  }
  QString message;
  int line = 0;
  // A parse error or another root element returns false, and callers then do not save, so the
  // user's file is not overwritten.
  if (!doc.setContent(&f, &message, &line) || doc.documentElement().tagName() != "actions") {
    if (error) *error += S(path) + " is not a list of actions (line " + std::to_string(line) + "); left as it is\n";
    return false;
  }
  return true;
}

// Removes our action(s) from the document.
void DropOurAction(QDomDocument& doc) {
  QDomElement root = doc.documentElement();
  // The next sibling is taken before the removal so the loop goes on past it, and every copy of
  // our action is removed.
  for (QDomElement a = root.firstChildElement("action"); !a.isNull();) {
    QDomElement next = a.nextSiblingElement("action");
    if (a.firstChildElement("unique-id").text() == kThunarActionId) root.removeChild(a);
    a = next;
  }
}

bool SaveThunar(const QString& path, const QDomDocument& doc, std::string* error) {
  // Saved with one-space indentation and the plain permissions.
  return WriteAtomically(path, doc.toByteArray(1), kPlain, error);
}

}  // namespace

IntegrationFiles IntegrationPaths() {
  return {S(DataHome() + "/kio/servicemenus/vantro.desktop"), S(DataHome() + "/nautilus/scripts/Vantro"),
          S(DataHome() + "/nemo/actions/vantro.nemo_action"), S(ConfigHome() + "/Thunar/uca.xml")};
}

// Inside double quotes, Desktop Entry rules need a backslash before ", `, $ and \. Then every % is
// doubled so it is not read as a field code: /opt/50%/v gives "/opt/50%%/v" -- %F.
std::string ExecLine(const std::string& program) {
  QString quoted;
  for (QChar c : Q(program)) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted.replace('%', "%%");
  return S("\"" + quoted + "\" -- %F");
}

bool InstallIntegration(const std::string& hostProgram, std::string* error) {
  const IntegrationFiles p = IntegrationPaths();
  // Only the keyed files get this second escaping; uca.xml takes ExecLine's result as it is.
  const QString exec = DesktopString(Q(ExecLine(hostProgram)));
  bool ok = true;

  const QString dolphin = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Service\n"
                              "Name=%1\n"
                              "MimeType=all/allfiles;inode/directory;\n"
                              "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                              "Actions=vantro;\n"
                              "\n"
                              "[Desktop Action vantro]\n"
                              "Name=%1\n"
                              "Icon=folder\n"
                              "Exec=%2\n")
                              .arg(kName, exec);
  // Writing first and and-ing ok after keeps every write running even when an earlier one failed.
  ok = WriteAtomically(Q(p.dolphin), dolphin.toUtf8(), kExecutable, error) && ok;

  const QString script = QStringLiteral(
                             "#!/bin/sh\n"
                             "# %1: the selected files are this script's arguments (names\n"
                             "# relative to the current folder, which may start with \"-\").\n"
                             "exec %2 -- \"$@\"\n")
                             .arg(kName, ShellQuote(Q(hostProgram)));
  ok = WriteAtomically(Q(p.nautilus), script.toUtf8(), kExecutable, error) && ok;

  const QString nemo = QStringLiteral(
                           "[Nemo Action]\n"
                           "Active=true\n"
                           "Name=%1\n"
                           "Comment=%2\n"
                           "Exec=%3\n"
                           "Icon-Name=folder\n"
                           "Selection=notnone\n"
                           "Extensions=any;\n")
                           .arg(kName, kComment, exec);
  ok = WriteAtomically(Q(p.nemo), nemo.toUtf8(), kPlain, error) && ok;

  QDomDocument doc;
  // When uca.xml cannot be read as a list of actions, it is left untouched and the install reports
  // failure.
  if (LoadThunar(Q(p.thunar), doc, error)) {
    DropOurAction(doc);
    QDomElement action = doc.createElement("action");
    // An empty text yields an empty element, which is how the flags such as <submenu/> and the
    // file kinds are written.
    auto add = [&](const char* tag, const QString& text = {}) {
      QDomElement e = doc.createElement(tag);
      if (!text.isEmpty()) e.appendChild(doc.createTextNode(text));
      action.appendChild(e);
    };
    add("icon", "folder");
    add("name", kName);
    add("submenu");
    add("unique-id", kThunarActionId);
    add("command", Q(ExecLine(hostProgram)));
    add("description", kComment);
    add("range");
    add("patterns", "*");
    for (const char* kind : {"directories", "audio-files", "image-files", "other-files", "text-files", "video-files"})
      add(kind);
    doc.documentElement().appendChild(action);
    ok = SaveThunar(Q(p.thunar), doc, error) && ok;
  } else {
    ok = false;
  }
  return ok;
}

bool RemoveIntegration(std::string* error) {
  const IntegrationFiles p = IntegrationPaths();
  bool ok = true;
  // A file that is already absent is not an error.
  for (const auto& f : {p.dolphin, p.nautilus, p.nemo}) {
    QFile file(Q(f));
    if (file.exists() && !file.remove()) {
      if (error) *error += "cannot remove " + f + "\n";
      ok = false;
    }
  }
  // Checked first because LoadThunar would otherwise build a new document, and removing would then
  // create a uca.xml.
  if (QFile::exists(Q(p.thunar))) {
    QDomDocument doc;
    if (LoadThunar(Q(p.thunar), doc, error)) {
      DropOurAction(doc);
      ok = SaveThunar(Q(p.thunar), doc, error) && ok;
    } else {
      ok = false;
    }
  }
  return ok;
}

}  // namespace shellhost
