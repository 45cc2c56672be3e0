/*
 * Builds view trees as values over immutable, shared nodes. The factory functions wrap a primitive
 * and its children in a new node, and the modifier methods go through View::modified, which copies
 * the node, appends one modifier and wraps the copy. Copies of a view point at the same node, so a
 * node must not change once a View holds it. Bitmaps are encoded when their view is made, not when
 * the tree is archived, so archiving the same view again repeats no image work.
 */
#include "platform/toolkit/View.h"

#include <stdexcept>

#include "platform/imaging/JpegEncoder.h"

#include "platform/foundation/Base64.h"
#include "platform/imaging/UIImage.h"
#include "platform/toolkit/ViewArchive.h"

namespace platform {

// Defined here because it needs the complete Modifier type, which the header only declares ahead
// of View. Its lists hold views that are themselves shared pointers, so copying a node does not
// copy the subtrees below it.
struct View::Node {
  Primitive primitive;
  std::vector<View> children;
  std::vector<Modifier> modifiers;
};

// Looks the key up again on each call and keeps nothing. The content is one of two types, so once
// the string is ruled out the key must be there.
std::string primitive::Text::shownText() const {
  if (const auto* verbatim = std::get_if<std::string>(&content)) return *verbatim;
  return std::get<LocalizedStringKey>(content).resolved();
}

namespace {

// Covers drawn at their size: at 90 no difference shows, at a tenth of a PNG's bytes.
constexpr int kBitmapJpegQuality = 90;
// The smallest pixel count that becomes a JPEG: an opaque 64 x 64 image has 4096 pixels and is
// one, while 64 x 63 has 4032 and stays a PNG.
constexpr long long kJpegFromPixels = 64 * 64;

}  // namespace

// The shared pointer is compared first, which also makes two null bitmaps equal and spares the
// pixel comparison for copies. Otherwise only the pixels count: the format and the base64 text are
// ignored, and a single null makes the two unequal.
bool primitive::BitmapImage::operator==(const BitmapImage& other) const {
  if (bitmap == other.bitmap) return true;
  return bitmap && other.bitmap && bitmap->pixels == other.bitmap->pixels;
}

View::View(Primitive primitive, std::vector<View> children)
    : node_(std::make_shared<const Node>(Node{std::move(primitive), std::move(children), {}})) {}

// The references returned here live as long as some view holds the node. A moved-from view has no
// node and must not be read.
const Primitive& View::primitive() const { return node_->primitive; }
const std::vector<View>& View::children() const { return node_->children; }
const std::vector<Modifier>& View::modifiers() const { return node_->modifiers; }

// The receiver stays as it was. The new modifier goes last, which is outermost: padding followed
// by background gives the list [Padding, Background], and the other order gives a different view.
View View::modified(Modifier modifier) const {
  Node node = *node_;
  node.modifiers.push_back(std::move(modifier));
  return View(std::make_shared<const Node>(std::move(node)));
}

// Shared nodes are equal without a look inside, which keeps comparing trees with common subtrees
// cheap. Separate nodes are compared field by field, and the children come back through this
// operator.
bool View::operator==(const View& other) const {
  if (node_ == other.node_) return true;
  return node_->primitive == other.node_->primitive && node_->children == other.node_->children &&
         node_->modifiers == other.node_->modifiers;
}

View View::font(const Font& font) const { return modified(modifier::Font{font}); }
View View::foregroundStyle(const ShapeStyle& style) const {
  return modified(modifier::ForegroundStyle{style});
}
View View::italic() const { return modified(modifier::Italic{}); }
View View::lineLimit(int lines) const { return modified(modifier::LineLimit{lines}); }
View View::padding(double length) const { return padding(EdgeSet::all, length); }
View View::padding(EdgeSet edges, double length) const {
  return modified(modifier::Padding{edges, length});
}
View View::frame(double width, double height, Alignment alignment) const {
  return modified(modifier::Frame{width, height, alignment});
}
View View::clipShape(const Shape& shape) const { return modified(modifier::ClipShape{shape}); }
View View::shadow(const Color& color, double radius, double x, double y) const {
  return modified(modifier::Shadow{color, radius, x, y});
}
// The content is held by the modifier and not added to children(), so the child count of the
// primitive stays what its kind expects.
View View::overlay(const View& content, Alignment alignment) const {
  return modified(modifier::Overlay{alignment, content});
}
View View::background(const ShapeStyle& fill, const Shape& shape) const {
  return modified(modifier::Background{fill, shape});
}
View View::tint(const ShapeStyle& style) const { return modified(modifier::Tint{style}); }
View View::buttonStyle(PlainButtonStyle style) const {
  return modified(modifier::ButtonStyle{style});
}
View View::gaugeStyle(AccessoryCircularCapacityGaugeStyle style) const {
  return modified(modifier::GaugeStyle{style});
}
View View::widgetURL(const URL& url) const {
  return modified(modifier::WidgetURL{url.absoluteString()});
}
View View::containerBackground(ContainerBackgroundPlacement placement, Alignment alignment,
                               const View& content) const {
  return modified(modifier::ContainerBackground{placement, alignment, content});
}
View View::ignoresSafeArea() const { return modified(modifier::IgnoresSafeArea{}); }
View View::fill(const ShapeStyle& style) const { return modified(modifier::Fill{style}); }
View View::resizable(EdgeInsets capInsets, ResizingMode mode) const {
  return modified(modifier::Resizable{capInsets, mode});
}
View View::aspectRatio(std::optional<double> ratio, ContentMode contentMode) const {
  return modified(modifier::AspectRatio{ratio, contentMode});
}

// Prints the archive form, indented by two. The strings in the tree must be valid UTF-8, since
// dump throws on other bytes.
std::ostream& operator<<(std::ostream& out, const View& view) {
  return out << encodeViewArchive(view).dump(2);
}

View ZStack(ZStackOptions options, std::vector<View> children) {
  return View(primitive::ZStack{options.alignment}, std::move(children));
}
View HStack(HStackOptions options, std::vector<View> children) {
  return View(primitive::HStack{options.alignment, options.spacing}, std::move(children));
}
View VStack(VStackOptions options, std::vector<View> children) {
  return View(primitive::VStack{options.alignment, options.spacing}, std::move(children));
}
View Spacer() { return View(primitive::Spacer{}); }

// Splits the pairs into two parallel lists: ids[i] names children[i]. The pairs ("a", X), ("b", Y)
// give the ids [a, b] and the children [X, Y]. The decoder refuses a ForEach whose two lists
// differ in length.
View ForEach(std::vector<std::pair<std::string, View>> identifiedChildren) {
  primitive::ForEach forEach;
  std::vector<View> children;
  for (auto& [id, child] : identifiedChildren) {
    forEach.ids.push_back(id);
    children.push_back(std::move(child));
  }
  return View(std::move(forEach), std::move(children));
}

View Text(std::string verbatim) { return View(primitive::Text{std::move(verbatim)}); }
View Text(const LocalizedStringKey& key) { return View(primitive::Text{key}); }
View Label(const LocalizedStringKey& title, std::string systemImage) {
  return View(primitive::Label{title, std::move(systemImage)});
}

View Image::system(std::string systemName) {
  return View(primitive::SymbolImage{std::move(systemName)});
}
std::shared_ptr<const DecodedBitmap> DecodedBitmap::encoding(const UIImage& image) {
  // A JPEG pays off from a few thousand pixels on; below that a PNG is smaller and exact.
  if (!image.isOpaque() ||
      static_cast<long long>(image.width()) * image.height() < kJpegFromPixels) {
    // The PNG branch keeps the given pixels. An image with transparency has to come here whatever
    // its size, because a JPEG has no alpha channel.
    return std::make_shared<const DecodedBitmap>(
        DecodedBitmap{image, Format::png, base64Encode(image.encodePNG())});
  }
  const Data jpeg = imaging::encodeJpeg(image, kBitmapJpegQuality);
  // JPEG loses detail, so the pixels kept are the ones decoded from it, not the ones passed in.
  // Keeping the originals would make this view unequal to the same view read back from its
  // archive.
  auto decoded = UIImage::fromData(jpeg, image.width(), image.height());
  if (!decoded || decoded->width() != image.width() || decoded->height() != image.height()) {
    throw std::runtime_error("a bitmap's JPEG did not decode to its size");
  }
  return std::make_shared<const DecodedBitmap>(
      DecodedBitmap{std::move(*decoded), Format::jpeg, base64Encode(jpeg)});
}

std::shared_ptr<const DecodedBitmap> DecodedBitmap::placeholder() {
  // Made on the first call and shared afterwards. Opacity 0.3 of 255 is 76.5, hence the alpha of
  // 77.
  static const auto grey = encoding(UIImage(1, 1, {0x8E, 0x8E, 0x93, 77}));
  return grey;
}

View Image::bitmap(const UIImage& image) {
  return View(primitive::BitmapImage{DecodedBitmap::encoding(image)});
}

View Divider() { return View(primitive::Divider{}); }
View LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint) {
  return View(primitive::LinearGradient{std::move(colors), startPoint, endPoint});
}
View RoundedRectangle(double cornerRadius, RoundedCornerStyle style) {
  return View(primitive::RoundedRectangle{cornerRadius, style});
}
View Capsule(RoundedCornerStyle style) { return View(primitive::Capsule{style}); }
View Circle() { return View(primitive::Circle{}); }
View ColorView(const Color& color) { return View(primitive::ColorFill{color}); }

View Button(std::string intentTypeName, View label) {
  return View(primitive::Button{std::move(intentTypeName)}, {std::move(label)});
}
View ProgressView(double value, double total) {
  return View(primitive::LinearProgress{value, total});
}
// The start must not be after the end, as DateInterval requires; both are stored as given.
View ProgressView(Date start, Date end, bool countsDown) {
  return View(primitive::TimerProgress{{start, end}, countsDown});
}
View Gauge(double value, double minimum, double maximum, View label) {
  return View(primitive::Gauge{value, minimum, maximum}, {std::move(label)});
}

}  // namespace platform
