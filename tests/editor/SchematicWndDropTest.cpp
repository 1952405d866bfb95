// Drops onto the schematic window: a file drag routed to the component under the pointer (drag
// over, leave, drop), and what a drop inserts when no component takes it: module files and
// pictures, each one undoable edit, only what was really made counted.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/text/InstMultiLineEdit.h"
#include "editor/actions/UndoHistory.h"
#include "editor/session/EditorSession.h"
#include "editor/session/FollowState.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "look/SymbolPicture.h"
#include "model/GuiMouseEvent.h"
#include "model/MultiLineStateData.h"
#include "model/StateEditNotify.h"
#include "components/generic/InstAllEdit.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/DragDrop.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/TestKinds.h"

namespace {

namespace schematicWndDropFs = std::filesystem;

// A component that takes file drags and records the events that reach it, and the sizes asked.
class CDragProbe : public wbtest::CProbe {
 public:
  explicit CDragProbe(CInstCustom* parent) : CProbe(parent, {}, {}) {}
  std::vector<int> kinds;
  std::vector<Gdiplus::SizeF> sizes;
  void OnMouse(CGuiMouseEvent* event) override {
    kinds.push_back(event->m_kind);
    if (event->m_kind != CGuiMouseEvent::DragLeave) event->m_handled = !event->m_files.empty();
  }
  bool Resize(Gdiplus::SizeF size) override {
    sizes.push_back(size);
    return true;
  }
  // Six by four grid units at its place.
  void Place(WORD x, WORD y) {
    SetPosition(x, y);
    m_place = Gdiplus::PointF(x, y);
  }
  Gdiplus::RectF GetRect(float zoom) override { return Gdiplus::RectF(m_place.X * zoom, m_place.Y * zoom, 6 * zoom, 4 * zoom); }

 private:
  Gdiplus::PointF m_place;
};

// The toolbox's side of a drop: a module file gives a module unless its name holds "bad"; the
// picture module "Bitmap.hom" holds a picture component unless told otherwise.
class CDropToolbox : public ISchematicToolbox {
 public:
  bool hasPictureModule = true, pictureComponent = true;
  void AttachSchematicWnd(ISchematicInsertTarget*) override {}
  void RedrawItems() override {}
  bool IsOverItems(POINT) const override { return false; }
  bool HasItem(const CToolboxItemKey& key) const override {
    return hasPictureModule && key.location.GetKind() == CModuleFileLocation::kInstalled &&
           key.location.GetName() == CString("Bitmap.hom");
  }
  CInst* InstantiateItem(const CToolboxItemKey& key, CInstCustom* parent, float x, float y, float cell) override {
    if (key.location.GetName().Find("bad") >= 0) return nullptr;
    auto* module = new CInstCustom(TypeIds::Custom, parent, Gdiplus::PointF(0, 0));
    parent->GetContents()->AddComponent(module);
    module->SetPosition(static_cast<WORD>(std::lround(x / cell)), static_cast<WORD>(std::lround(y / cell)));
    if (key.location.GetName() == CString("Bitmap.hom") && pictureComponent) {
      const float at[2] = {1, 1};
      module->GetContents()->AddComponent(wb::CreateComponentChecked(TypeIds::BitmapFile, module, at));
    }
    return module;
  }
};

struct SchematicDrops : ::testing::Test {
  SchematicDrops() {
    Gdiplus::Startup();
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    folder = schematicWndDropFs::temp_directory_path() / ("wb-drops-" + std::to_string(::getpid()));
    schematicWndDropFs::create_directories(folder);
    EXPECT_TRUE(wnd.Create(RECT{0, 0, 600, 400}, nullptr, 0, true));
    SessionOf(s.synth).SetCurrentModule(s.root());
    wnd.AttachSynth(&s.synth);
    wnd.Commands().SetUndoHistory(&history);
    wnd.SetToolbox(&toolbox);
  }
  ~SchematicDrops() override {
    wnd.SetToolbox(nullptr);
    wnd.AttachSynth(nullptr);
    wnd.DestroyWindow();
    std::error_code ignored;
    schematicWndDropFs::remove_all(folder, ignored);
    wb::SetWindowBackend(nullptr);
  }
  std::string Picture(const char* name, int width, int height) {
    Gdiplus::Bitmap bitmap(width, height, Gdiplus::PixelFormat32bppARGB);
    const std::string path = (folder / name).string();
    EXPECT_TRUE(wb::SavePng(bitmap, path.c_str()));
    return path;
  }
  std::string Text(const char* name, const char* text) {
    const std::string path = (folder / name).string();
    std::ofstream(path) << text;
    return path;
  }
  static wb::CDragData Files(std::vector<std::string> files) {
    wb::CDragData data;
    data.offersFiles = true;
    data.files = std::move(files);
    return data;
  }
  size_t Count() { return s.root()->GetContents()->GetComponents().size(); }

  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s{false};
  CUndoHistory history;  // before the window: the window's edits outlive nothing they name
  CDropToolbox toolbox;
  CSchematicWnd wnd;
  schematicWndDropFs::path folder;
};

TEST_F(SchematicDrops, AFileDragGoesToTheComponentUnderThePointer) {
  wb::ScopedRunMode mode(0);
  auto* a = s.Add(new CDragProbe(s.root()));
  auto* b = s.Add(new CDragProbe(s.root()));
  a->Place(2, 2);
  b->Place(20, 2);
  const float z = wnd.GetView().GetZoom();
  const auto at = [z](float gx, float gy) { return POINT{static_cast<LONG>(gx * z), static_cast<LONG>(gy * z)}; };
  const wb::CDragData data = Files({"/x/a.wav"});
  const size_t before = Count();
  using K = CGuiMouseEvent;
  EXPECT_EQ(wnd.Drops().OnDragEnter(data, 0, at(3, 3)), wb::DROPEFFECT_COPY);
  EXPECT_EQ(wnd.Drops().GetDragOverItem(), CItemHandle(a));
  wnd.Drops().OnDragOver(data, 0, at(21, 3));  // to b: a hears that the drag left first
  EXPECT_EQ(a->kinds, (std::vector<int>{K::DragOver, K::DragLeave}));
  wnd.Drops().OnDragOver(data, 0, at(40, 30));  // empty space ends the routing
  EXPECT_EQ(b->kinds, (std::vector<int>{K::DragOver, K::DragLeave}));
  EXPECT_TRUE(wnd.Drops().GetDragOverItem().IsEmpty());
  b->kinds.clear();
  EXPECT_TRUE(wnd.Drops().OnDrop(data, wb::DROPEFFECT_COPY, at(21, 3)));  // drop, then leave; nothing inserted
  EXPECT_EQ(b->kinds, (std::vector<int>{K::DragOver, K::Drop, K::DragLeave}));
  EXPECT_EQ(Count(), before);
  EXPECT_TRUE(wnd.Drops().GetDragFileNames().empty());
  EXPECT_EQ(history.GetUndoCount(), 0u);
  // A drag without files is never routed; an item only hears of files.
  a->kinds.clear();
  wb::CDragData text;
  text.offersText = true;
  EXPECT_EQ(wnd.Drops().OnDragEnter(text, 0, at(3, 3)), wb::DROPEFFECT_COPY);
  EXPECT_TRUE(a->kinds.empty());
  wnd.Drops().OnDragLeave();
  // In a product only the window's components that are modules are hit, and empty space refuses.
  wb::ScopedRunMode product(3);
  EXPECT_EQ(wnd.Drops().OnDragEnter(data, 0, at(3, 3)), wb::DROPEFFECT_NONE);
  EXPECT_FALSE(wnd.Drops().OnDrop(Files({Picture("p.png", 8, 8)}), wb::DROPEFFECT_COPY, at(40, 30)));
  EXPECT_EQ(Count(), before);
}

TEST_F(SchematicDrops, PicturesTakeTheirSizeWithinTheLimits) {
  auto* probe = s.Add(new CDragProbe(s.root()));
  const struct {
    UINT width, height;
    float w, h;  // the size asked, grid units
  } cases[] = {{1024, 256, 70, 18}, {200, 800, 16.75f, 45}, {80, 40, 16, 7}, {512, 344, 70, 45}};
  for (const auto& c : cases) {
    probe->sizes.clear();
    ASSERT_TRUE(FitItemToBitmap(CItemHandle(probe), c.width, c.height));
    ASSERT_EQ(probe->sizes.size(), 1u);
    EXPECT_FLOAT_EQ(probe->sizes[0].Width, c.w) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(probe->sizes[0].Height, c.h) << c.width << "x" << c.height;
  }
  EXPECT_FALSE(FitItemToBitmap(CItemHandle(probe), 0, 10));
}

TEST_F(SchematicDrops, ADropInsertsModulesAndPicturesEachOneEdit) {
  wb::ScopedRunMode mode(0);
  const POINT at{80, 80};
  const std::string png = Picture("c.png", 1024, 256);
  const std::string jpgName = (folder / "PICTURE.JPG").string();
  schematicWndDropFs::copy_file(png, jpgName);  // decoded by its content; the extension decides it is a picture
  const struct {
    const char* name;
    std::vector<std::string> files;
    bool done;
    size_t made;
  } cases[] = {
      {"module, picture, ignored names, upper-case picture",
       {(folder / "a.hom").string(), png, (folder / "d.tif").string(), (folder / "noext").string(), jpgName}, true, 3},
      {"a module file that gives no module", {(folder / "bad.hom").string()}, false, 0},
      {"a picture that does not decode", {Text("broken.png", "not a picture")}, false, 0},
      {"a text file and a missing one", {Text("b.txt", "words"), (folder / "gone.txt").string()}, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = Count(), steps = history.GetUndoCount();
    EXPECT_EQ(wnd.Drops().OnDrop(Files(c.files), wb::DROPEFFECT_COPY, at), c.done);
    EXPECT_EQ(Count(), before + c.made);
    EXPECT_EQ(history.GetUndoCount(), steps + c.made);
    if (c.made) {
      // Only the last insertion stays selected; a picture module is the picture's size.
      ASSERT_EQ(wnd.GetView().GetSelection().size(), 1u);
      EXPECT_EQ(wnd.GetView().GetSelection()[0].GetItem(), s.root()->GetContents()->GetComponents().back());
      for (size_t i = 0; i < c.made; ++i) wnd.Commands().Undo();
      EXPECT_EQ(Count(), before);
    }
  }
  // Without the picture module in the toolbox, or without a picture component in it, nothing.
  for (int variant = 0; variant < 2; ++variant) {
    toolbox.hasPictureModule = variant != 0;
    toolbox.pictureComponent = variant == 0;
    const size_t before = Count();
    EXPECT_FALSE(wnd.Drops().OnDrop(Files({png}), wb::DROPEFFECT_COPY, at)) << variant;
    EXPECT_EQ(Count(), before);
  }
  toolbox.hasPictureModule = toolbox.pictureComponent = true;
  // A dropped picture without a file (a picture another program drags).
  wb::CDragData picture;
  picture.offersPicture = true;
  std::ifstream in(png, std::ios::binary);
  picture.picture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const size_t before = Count();
  EXPECT_TRUE(wnd.Drops().OnDrop(picture, wb::DROPEFFECT_COPY, at));
  EXPECT_EQ(Count(), before + 1);

  // Texts become text boxes of 70 by 30 units holding them (in Windows-1252, the schematic's code
  // page); an empty text lets the picture the drag carries go in; with files only the files count.
  wb::CDragData words;
  words.offersText = true;
  words.text = "caf\xC3\xA9";
  wb::CDragData emptyText = picture;
  emptyText.offersText = true;
  wb::CDragData filesAndText = Files({(folder / "d.tif").string()});
  filesAndText.offersText = true;
  filesAndText.text = "x";
  const struct {
    const char* what;
    wb::CDragData data;
    bool done;
    const char* text;  // the text box's, or null: what went in is no text box
  } texts[] = {
      {"a text", words, true, "caf\xE9"},
      {"a text file", Files({Text("c.txt", "two\nlines")}), true, "two\nlines"},
      {"an empty text and a picture", emptyText, true, nullptr},
      {"files and a text", filesAndText, false, nullptr},
  };
  for (const auto& c : texts) {
    SCOPED_TRACE(c.what);
    const size_t count = Count(), steps = history.GetUndoCount();
    EXPECT_EQ(wnd.Drops().OnDrop(c.data, wb::DROPEFFECT_COPY, at), c.done);
    EXPECT_EQ(Count(), count + (c.done ? 1 : 0));
    EXPECT_EQ(history.GetUndoCount(), steps + (c.done ? 1 : 0));
    if (!c.done) continue;
    CInst* made = s.root()->GetContents()->GetComponents().back();
    auto* box = dynamic_cast<CInstMultiLineEdit*>(made);
    EXPECT_EQ(box != nullptr, c.text != nullptr);
    if (!box || !c.text) continue;
    EXPECT_EQ(box->GetState().m_text, CString(c.text));
    const Gdiplus::RectF r = box->GetRect(1);
    EXPECT_EQ(Gdiplus::SizeF(r.Width, r.Height), Gdiplus::SizeF(70, 30));
  }
}

// A module deleted while the window names things inside it: every such state is forgotten, so
// nothing reaches the freed items (ASan finds any late use).
TEST_F(SchematicDrops, ADeletedModuleLeavesNoStateBehind) {
  wb::ScopedRunMode mode(0);
  auto* module = new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0));
  s.root()->GetContents()->AddComponent(module);
  module->SetPosition(4, 4);
  auto* inner = new CDragProbe(module);
  module->GetContents()->AddComponent(inner);
  inner->Place(2, 2);
  CSchematicView& view = wnd.GetView();
  ASSERT_TRUE(view.OpenModule(module));
  const float z = view.GetZoom();
  const POINT over{static_cast<LONG>(3 * z), static_cast<LONG>(3 * z)};
  wnd.Drops().OnDragEnter(Files({"/x/a.wav"}), 0, over);
  ASSERT_EQ(wnd.Drops().GetDragOverItem(), CItemHandle(inner));
  wnd.Gestures().SetGuiCapture(CItemHandle(inner));
  CFollowState& follow = EditorSessionOf(s.synth).GetFollowState();
  follow.wirelessSource = follow.wirelessTarget = inner;
  ASSERT_TRUE(view.OpenModule(s.root()));
  {
    CUndoHistory local;
    wnd.Commands().SetUndoHistory(&local);
    view.ClearSelection();
    view.SetSelected(CItemHandle(module), true);
    wnd.Commands().DeleteSelection();
    wnd.Commands().SetUndoHistory(&history);
  }  // the module and its contents are freed here
  EXPECT_TRUE(wnd.Drops().GetDragOverItem().IsEmpty());
  EXPECT_TRUE(wnd.Gestures().GetGuiCapture().IsEmpty());
  EXPECT_EQ(follow.wirelessSource, nullptr);
  wnd.Drops().OnDragLeave();
  wnd.Repaint(0);
}

// What component editors report when they close: a changed state is one undoable edit, an
// unchanged one none; the window takes the states (and a text editor's record).
TEST_F(SchematicDrops, ComponentEditorsReportTheirEditsAsOneEditEach) {
  wb::ScopedRunMode mode(0);
  CInst* probe = s.Probe({}, {});
  const auto send = [&](UINT_PTR code, CStateEditNotify* record) {
    return wnd.SendMessage(WM_NOTIFY, code, reinterpret_cast<LPARAM>(record));
  };
  const auto edit = [&](const char* before, const char* after) {
    CStateEditNotify record;
    record.component = probe;
    record.oldState = new CEditStateData(before);
    record.newState = new CEditStateData(after);
    send(kNotifyStateEdited, &record);
  };
  const auto text = [&](const char* before, const char* after, int topLine) {
    auto* record = new CStateEditNotify;
    record->component = probe;
    auto* a = new CMultiLineStateData;
    a->m_text = before;
    auto* b = new CMultiLineStateData;
    b->m_text = after;
    b->m_topLine = topLine;
    record->oldState = a;
    record->newState = b;
    send(kNotifyTextEdited, record);
  };
  edit("a", "a");
  EXPECT_EQ(history.GetUndoCount(), 0u);
  edit("a", "A");  // case counts
  EXPECT_EQ(history.GetUndoCount(), 1u);
  text("x", "x", 0);
  EXPECT_EQ(history.GetUndoCount(), 1u);
  text("x", "x", 3);  // the top line is part of the state
  EXPECT_EQ(history.GetUndoCount(), 2u);
  EXPECT_EQ(send(kNotifyTipShown, nullptr), 0);
  EXPECT_EQ(send(kNotifyStateEdited, nullptr), 0);  // no record: nothing
  EXPECT_EQ(history.GetUndoCount(), 2u);
}

TEST(Clippings, NamedAfterTheSchematic) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"C:\\x\\My Synth.wbsc", "My Synth clip.png"},
               {"/songs/My Synth.bin", "My Synth clip.png"},
               {"", "clip.png"},
               {"/a/b<c.hom", "b_c clip.png"},
               {"/a/noext", "noext clip.png"}};
  for (const auto& c : cases) EXPECT_EQ(ClippingFileName(c.path), CString(c.name)) << c.path;
}

}  // namespace
