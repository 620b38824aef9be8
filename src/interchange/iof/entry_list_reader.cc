#include "interchange/iof/entry_list_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/file_io.h"
#include "interchange/iof/iof_text.h"

namespace pivex::iof {
namespace {

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

bool is(const xmlNode* n, const char* local) {
  return n != nullptr && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST local) == 0;
}

bool in_pivex_namespace(const xmlNode* n) {
  return n->ns != nullptr && n->ns->href != nullptr && xmlStrcmp(n->ns->href, BAD_CAST kPivexNamespace) == 0;
}

std::string trimmed(std::string s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string content(const xmlNode* n) {
  xmlChar* c = xmlNodeGetContent(n);
  if (c == nullptr) return {};
  std::string s(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return trimmed(s);
}

std::string attribute(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  if (v == nullptr) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

const xmlNode* child(const xmlNode* n, const char* local) {
  for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
    if (is(c, local)) return c;
  }
  return nullptr;
}

// Name of a class or an organisation: Name, else ShortName.
std::string name_of(const xmlNode* n) {
  const xmlNode* name = child(n, "Name");
  if (name == nullptr) name = child(n, "ShortName");
  return name != nullptr ? content(name) : std::string();
}

// The first element `local` anywhere below `n` (depth first).
const xmlNode* find_below(const xmlNode* n, const char* local) {
  for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (is(c, local)) return c;
    if (const xmlNode* f = find_below(c, local)) return f;
  }
  return nullptr;
}

void read_person(const xmlNode* person, IofEntry& e) {
  for (const xmlNode* c = person->children; c != nullptr; c = c->next) {
    if (is(c, "Id")) {
      const std::string id = content(c);
      if (attribute(c, "type") == "Pivex") {
        if (e.pivex_id.empty()) e.pivex_id = id;
      } else if (e.person_id.empty()) {
        e.person_id = id;
      }
    } else if (is(c, "Name")) {
      if (const xmlNode* f = child(c, "Family")) e.family = content(f);
      if (const xmlNode* g = child(c, "Given")) e.given = content(g);
    }
  }
}

void read_extension(const xmlNode* ext, IofEntry& e) {
  for (const xmlNode* c = ext->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || !in_pivex_namespace(c)) continue;
    if (is(c, "Reading")) e.reading = content(c);
    if (is(c, "Age")) e.age = content(c);
    if (is(c, "Prefecture")) e.prefecture = content(c);
  }
}

IofEntry read_entry(const xmlNode* entry, std::size_t position) {
  IofEntry e;
  e.position = position;
  for (const xmlNode* c = entry->children; c != nullptr; c = c->next) {
    if (is(c, "Person")) {
      read_person(c, e);
    } else if (is(c, "Organisation")) {
      if (e.club.empty()) e.club = name_of(c);
    } else if (is(c, "Class")) {
      const std::string name = name_of(c);
      if (!name.empty()) e.classes.push_back(name);
    } else if (is(c, "Extensions")) {
      for (const xmlNode* x = c->children; x != nullptr; x = x->next) {
        if (x->type == XML_ELEMENT_NODE && in_pivex_namespace(x)) read_extension(x, e);
      }
    }
  }
  if (const xmlNode* b = find_below(entry, "BibNumber")) e.bib = content(b);
  if (const xmlNode* s = find_below(entry, "StartTime")) e.start_time = content(s);
  return e;
}

// Parses the document `text` (named `path` in messages) without network
// access and without expanding entities into the tree, checks the root
// element and, with a schema (the text of the schema document), validates.
Doc parse(const std::string& path, const std::string& schema_text, const char* root, std::string& error,
          const std::string& text) {
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  Doc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), path.c_str(), nullptr, kOptions));
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    error = path + " を XML として読めません";
    if (e != nullptr && e->message != nullptr) error += " (" + std::to_string(e->line) + " 行目: " + trimmed(e->message) + ")";
    return nullptr;
  }
  const xmlNode* top = xmlDocGetRootElement(doc.get());
  if (!is(top, root)) {
    error = path + " は IOF XML の " + root + " ではありません";
    return nullptr;
  }
  if (schema_text.empty()) return doc;
  xmlSchemaParserCtxt* pc = xmlSchemaNewMemParserCtxt(schema_text.data(), static_cast<int>(schema_text.size()));
  xmlSchema* schema = pc != nullptr ? xmlSchemaParse(pc) : nullptr;
  xmlSchemaValidCtxt* vc = schema != nullptr ? xmlSchemaNewValidCtxt(schema) : nullptr;
  int rc = -1;
  if (vc != nullptr) {
    xmlSchemaSetValidErrors(vc, nullptr, nullptr, nullptr);
    rc = xmlSchemaValidateDoc(vc, doc.get());
  }
  if (vc != nullptr) xmlSchemaFreeValidCtxt(vc);
  if (schema != nullptr) xmlSchemaFree(schema);
  if (pc != nullptr) xmlSchemaFreeParserCtxt(pc);
  if (schema == nullptr) {
    error = "スキーマを読めません";
    return nullptr;
  }
  if (rc != 0) {
    const xmlError* e = xmlGetLastError();
    error = path + " はスキーマに合いません";
    if (e != nullptr && e->message != nullptr) error += " (" + std::to_string(e->line) + " 行目: " + trimmed(e->message) + ")";
    return nullptr;
  }
  return doc;
}

// The bytes of an input document: a plain file of bounded size only, so
// that a FIFO never blocks and a device never fills the memory. False with
// `error` set otherwise.
bool read_input_file(platform::FileSystem& files, const std::string& path, std::string& text, std::string& error) {
  int why = 0;
  if (files.read_whole(path, text, why)) return true;
  error = path + " を読めません : " + platform::file_error_text(why);
  return false;
}

}  // namespace

bool read_entry_list(platform::FileSystem& files, const std::string& path, const std::string& schema,
                     IofEntryList& out, std::string& error) {
  std::string text;
  if (!read_input_file(files, path, text, error)) return false;
  return read_entry_list_text(path, text, schema, out, error);
}

bool read_entry_list_text(const std::string& name, const std::string& text, const std::string& schema,
                          IofEntryList& out, std::string& error) {
  out = IofEntryList{};
  if (text.size() > 0x7FFFFFFF) {
    error = name + " が大きすぎます";
    return false;
  }
  Doc doc = parse(name, schema, "EntryList", error, text);
  if (!doc) return false;
  std::size_t position = 0;
  for (const xmlNode* c = xmlDocGetRootElement(doc.get())->children; c != nullptr; c = c->next) {
    if (is(c, "Event")) out.event_name = name_of(c);
    if (is(c, "PersonEntry")) out.entries.push_back(read_entry(c, ++position));
  }
  return true;
}

bool read_class_list(platform::FileSystem& files, const std::string& path, const std::string& schema,
                     std::vector<std::string>& names, std::string& error) {
  names.clear();
  std::string text;
  if (!read_input_file(files, path, text, error)) return false;
  Doc doc = parse(path, schema, "ClassList", error, text);
  if (!doc) return false;
  for (const xmlNode* c = xmlDocGetRootElement(doc.get())->children; c != nullptr; c = c->next) {
    if (is(c, "Class")) {
      const std::string name = name_of(c);
      if (!name.empty()) names.push_back(name);
    }
  }
  return true;
}

}  // namespace pivex::iof
