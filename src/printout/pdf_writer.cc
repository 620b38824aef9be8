// PDF through cairo, text through pango.
#include "printout/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace pivex::printout {

namespace {

// PDF points per printer dot (1/72 inch against 1/360 inch).
constexpr double kPoints = 72.0 / DOTS_PER_INCH;
// The character body of the printers, 24/180 inch, as the font size.
constexpr double kBodyPoints = 48 * kPoints;
// Shaped texts kept for reuse.
constexpr std::size_t kMostShaped = 4096;

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const {
    if (p != nullptr) Free(p);
  }
};
void unref_object(GObject* object) { g_object_unref(object); }
void free_font_description(PangoFontDescription* d) { pango_font_description_free(d); }
void free_attributes(PangoAttrList* list) { pango_attr_list_unref(list); }

using SurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using ContextPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, Deleter<cairo_font_options_t, cairo_font_options_destroy>>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, free_font_description>>;
using AttributesPtr = std::unique_ptr<PangoAttrList, Deleter<PangoAttrList, free_attributes>>;
using ObjectPtr = std::unique_ptr<GObject, Deleter<GObject, unref_object>>;

struct SinkState {
  const PdfSink* sink;
  bool refused = false;
};

cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length) {
  auto* state = static_cast<SinkState*>(closure);
  if (state->refused) return CAIRO_STATUS_WRITE_ERROR;
  if (!(*state->sink)(std::string_view(reinterpret_cast<const char*>(data), length))) {
    state->refused = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// A text shaped once at the body size, drawn wherever it recurs.
struct Shaped {
  ObjectPtr layout;
  PangoLayoutLine* line = nullptr;  // owned by the layout
  double advance = 0;   // natural width, points
  double baseline = 0;  // from the top of the logical box
  double height = 0;    // of the logical box
};

class Painter {
 public:
  explicit Painter(cairo_t* cr) : cr_(cr) {
    PangoFontMap* map = pango_cairo_font_map_get_default();  // owned by pango
    context_.reset(G_OBJECT(pango_font_map_create_context(map)));
    // Unhinted metrics: every character lands exactly where the printer put it.
    FontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(PANGO_CONTEXT(context_.get()), options.get());
    font_.reset(pango_font_description_new());
    pango_font_description_set_family(font_.get(), PRINT_FONT);
    pango_font_description_set_absolute_size(font_.get(), kBodyPoints * PANGO_SCALE);
  }

  void draw(const PlacedText& t) {
    if (t.underline) underline(t);
    if (t.text == " ") return;
    const Shaped& s = shaped(t.text, t.vertical);
    if (s.line == nullptr || s.advance <= 0) return;
    cairo_save(cr_);
    if (!t.vertical) {
      // The body's width against the text's natural width; its height
      // against the body size.
      const double sx = t.body_width * kPoints / s.advance;
      const double sy = t.body_height / 48.0;
      const double descent = s.height - s.baseline;
      cairo_translate(cr_, t.x * kPoints, t.bottom * kPoints - descent * sy);
      cairo_scale(cr_, sx, sy);
    } else {
      // Turned a quarter to the left about the body's centre: the text runs
      // up the page, its height across it.
      const double cx = (t.x + t.body_width / 2.0) * kPoints;
      const double cy = (t.bottom - t.body_height / 2.0) * kPoints;
      cairo_translate(cr_, cx, cy);
      cairo_rotate(cr_, -M_PI / 2);
      cairo_scale(cr_, t.body_height * kPoints / s.advance, t.body_width / 48.0);
      cairo_translate(cr_, -s.advance / 2, s.baseline - s.height / 2);
    }
    cairo_move_to(cr_, 0, 0);
    pango_cairo_show_layout_line(cr_, s.line);
    cairo_restore(cr_);
  }

 private:
  void underline(const PlacedText& t) {
    cairo_save(cr_);
    cairo_set_line_width(cr_, 2 * kPoints);
    const double y = (t.bottom + 2) * kPoints;
    cairo_move_to(cr_, t.x * kPoints, y);
    cairo_line_to(cr_, (t.x + t.advance) * kPoints, y);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }

  const Shaped& shaped(const std::string& text, bool vertical) {
    auto key = std::make_pair(text, vertical);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    // The texts of a job are a few hundred characters and pairs; a stream
    // of ever new pairs does not make the cache grow without bound.
    if (cache_.size() >= kMostShaped) cache_.clear();
    Shaped s;
    s.layout.reset(G_OBJECT(pango_layout_new(PANGO_CONTEXT(context_.get()))));
    PangoLayout* layout = PANGO_LAYOUT(s.layout.get());
    pango_layout_set_font_description(layout, font_.get());
    if (vertical) {
      // The vertical forms of the font (long vowel bar, brackets, small kana).
      AttributesPtr attrs(pango_attr_list_new());
      pango_attr_list_insert(attrs.get(), pango_attr_font_features_new("vert 1"));
      pango_layout_set_attributes(layout, attrs.get());
    }
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    s.line = pango_layout_get_line_readonly(layout, 0);
    if (s.line != nullptr) {
      PangoRectangle logical;
      pango_layout_line_get_extents(s.line, nullptr, &logical);
      s.advance = static_cast<double>(logical.width) / PANGO_SCALE;
      s.height = static_cast<double>(logical.height) / PANGO_SCALE;
      s.baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
      if (s.height <= 0) s.height = kBodyPoints;
    }
    return cache_.emplace(std::move(key), std::move(s)).first->second;
  }

  cairo_t* cr_;
  ObjectPtr context_;
  FontDescriptionPtr font_;
  std::map<std::pair<std::string, bool>, Shaped> cache_;
};

}  // namespace

class PdfDocument::Impl {
 public:
  explicit Impl(PdfSink sink) : sink_(std::move(sink)) { state_.sink = &sink_; }

  bool add_page(const PrintedPage& page) {
    if (!surface_) {
      surface_.reset(cairo_pdf_surface_create_for_stream(write_to_sink, &state_, page.width * kPoints,
                                                         page.height * kPoints));
      cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "pivex-print");
      cr_.reset(cairo_create(surface_.get()));
      painter_ = std::make_unique<Painter>(cr_.get());
    }
    if (state_.refused) return false;
    cairo_pdf_surface_set_size(surface_.get(), page.width * kPoints, page.height * kPoints);
    cairo_set_source_rgb(cr_.get(), 0, 0, 0);
    for (const PlacedText& t : page.texts) painter_->draw(t);
    cairo_show_page(cr_.get());
    return !state_.refused;
  }

  bool finish(std::string& error) {
    if (!surface_) {
      error = "no page";
      return false;
    }
    painter_.reset();
    cr_.reset();
    cairo_surface_finish(surface_.get());
    const cairo_status_t status = cairo_surface_status(surface_.get());
    if (state_.refused || status != CAIRO_STATUS_SUCCESS) {
      error = state_.refused ? "the output could not be written" : cairo_status_to_string(status);
      return false;
    }
    return true;
  }

 private:
  PdfSink sink_;
  SinkState state_{nullptr};
  SurfacePtr surface_;
  ContextPtr cr_;
  std::unique_ptr<Painter> painter_;
};

PdfDocument::PdfDocument(PdfSink sink) : impl_(std::make_unique<Impl>(std::move(sink))) {}
PdfDocument::~PdfDocument() = default;
bool PdfDocument::add_page(const PrintedPage& page) { return impl_->add_page(page); }
bool PdfDocument::finish(std::string& error) { return impl_->finish(error); }

bool write_pdf(const PrintedJob& job, const PdfSink& sink, std::string& error) {
  PdfDocument document(sink);
  for (const PrintedPage& page : job.pages) {
    if (!document.add_page(page)) break;
  }
  return document.finish(error);
}

}  // namespace pivex::printout
