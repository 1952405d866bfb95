// The registered drawing tables and the one that draws nothing.
#include "model/DrawingTable.h"

#include <array>
#include <atomic>

#include "catalogue/PrimitiveSymbol.h"

namespace wb {
namespace {

// The table used before the drawing layer registers: nothing is drawn, colours are 0.
void NoOutline(CInst&, Gdiplus::GraphicsPath*, Gdiplus::PointF, float) {}
void NoBody(CInst&, Gdiplus::Graphics*, Gdiplus::PointF, float, const Gdiplus::RectF*, int) {}
void NoConnectors(CInst&, Gdiplus::Graphics*, Gdiplus::PointF, float, bool) {}
void NoDrawing(CInst&, Gdiplus::Graphics*, Gdiplus::PointF, float) {}
void NoConnector(const CConnectorBase&, Gdiplus::Graphics*, float, Gdiplus::PointF, bool) {}
Gdiplus::ARGB NoConnectorColour(const CConnectorBase&, float, bool) { return 0; }
Gdiplus::ARGB NoLinkColour(const CLink&, float, bool) { return 0; }
void NoLink(CLink&, Gdiplus::Graphics*, float, const Gdiplus::RectF*, bool, Gdiplus::PointF, float) {}

// The entries are positional. The last three share one signature, so a change in the order of
// drawLabel, drawSupersededOutline and drawErrorOutline in the struct would still compile; a
// registered table filled this way would then swap them without a warning.
constexpr InstDrawingTable kNoInstDrawing = {NoOutline, NoBody, NoConnectors, NoDrawing, NoDrawing, NoDrawing};
constexpr ConnectorDrawingTable kNoConnectorDrawing = {NoConnector, NoConnectorColour};
constexpr LinkDrawingTable kNoLinkDrawing = {NoLinkColour, NoLink};

// Registered at start-up and read from the threads that draw.
std::atomic<const InstDrawingTable*> g_inst{nullptr};
std::atomic<const ConnectorDrawingTable*> g_connector{nullptr};
std::atomic<const LinkDrawingTable*> g_link{nullptr};
std::array<std::atomic<const InstDrawingTable*>, kPrimitiveSymbolSlots> g_kinds{};

}  // namespace

void RegisterDrawing(const InstDrawingTable* inst, const ConnectorDrawingTable* connector,
                     const LinkDrawingTable* link) {
  // The release store pairs with the acquire load in the getters: a thread that sees the new
  // pointer also sees the table contents written before it. The three stores are separate, so a
  // reader in between can find one table registered and another not yet.
  if (inst) g_inst.store(inst, std::memory_order_release);
  if (connector) g_connector.store(connector, std::memory_order_release);
  if (link) g_link.store(link, std::memory_order_release);
}

void RegisterKindDrawing(int typeId, const InstDrawingTable* table) {
  if (typeId < 1 || typeId >= kPrimitiveSymbolSlots) return;
  // Unlike in RegisterDrawing, null is stored here: it empties the slot, and InstDrawing then
  // falls through to the standard table.
  g_kinds[static_cast<size_t>(typeId)].store(table, std::memory_order_release);
}

const InstDrawingTable& InstDrawing(int typeId) {
  // The range is tested before the cast to an index, so a negative id, or the 0 that
  // CInst::GetTypeId gives without a symbol, goes to the standard table.
  if (typeId >= 1 && typeId < kPrimitiveSymbolSlots)
    if (const InstDrawingTable* own = g_kinds[static_cast<size_t>(typeId)].load(std::memory_order_acquire))
      return *own;
  return StandardInstDrawing();
}

const InstDrawingTable& StandardInstDrawing() {
  const InstDrawingTable* table = g_inst.load(std::memory_order_acquire);
  return table ? *table : kNoInstDrawing;
}

const ConnectorDrawingTable& ConnectorDrawing() {
  const ConnectorDrawingTable* table = g_connector.load(std::memory_order_acquire);
  return table ? *table : kNoConnectorDrawing;
}

const LinkDrawingTable& LinkDrawing() {
  const LinkDrawingTable* table = g_link.load(std::memory_order_acquire);
  return table ? *table : kNoLinkDrawing;
}

}  // namespace wb
