// What wireless outputs and inputs share: the flags and predicates of the own connector, the
// record's type, the partners' connectors, the "Properties" name and the resending of values.
#include "model/WirelessIo.h"

#include <type_traits>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModuleIoTypes.h"
#include "platform/Archive.h"

using namespace ConnectorTypes;

template <WirelessEnd E>
typename CWirelessIo<E>::Own* CWirelessIo<E>::OwnConnector() const {
  // The branches return different pointer types, so the choice must be made with if constexpr: the
  // one that does not fit Own is discarded at compile time.
  if constexpr (kSender)
    return GetInput(0);
  else
    return GetOutput(0);
}

template <WirelessEnd E>
int CWirelessIo<E>::OwnType() const {
  return OwnConnector() ? OwnConnector()->GetType() : Template;
}

template <WirelessEnd E>
bool CWirelessIo<E>::Fixed() const {
  return (m_typeFlags & wb::kIoFixed) != 0;
}

// The index is ignored; only the direction is compared, so a sender answers for inputs and a
// receiver for outputs. The adaptive bit counts even on a fixed component, while the class of the
// current type counts only until it is fixed.
template <WirelessEnd E>
bool CWirelessIo<E>::OwnAnswers(int, bool input, BYTE adaptiveBit, int typeClass) {
  if (input != kSender) return false;
  return (m_typeFlags & adaptiveBit) || (!Fixed() && IsConnectorTypeInClass(OwnType(), typeClass));
}

// Until it is fixed, the component's connector on this side stays a template whatever type it
// currently has, so the type alone does not settle it.
template <WirelessEnd E>
bool CWirelessIo<E>::IsInputTemplate(int i) {
  return CInst::IsInputTemplate(i) || (kSender && !Fixed());
}

template <WirelessEnd E>
bool CWirelessIo<E>::IsOutputTemplate(int i) {
  return CInst::IsOutputTemplate(i) || (!kSender && !Fixed());
}

template <WirelessEnd E>
bool CWirelessIo<E>::IsInputStream(int i) {
  return CInst::IsInputStream(i) || OwnAnswers(i, true, wb::kIoAdaptiveStream, ClassFloatStream);
}

template <WirelessEnd E>
bool CWirelessIo<E>::IsOutputStream(int i) {
  return CInst::IsOutputStream(i) || OwnAnswers(i, false, wb::kIoAdaptiveStream, ClassFloatStream);
}

template <WirelessEnd E>
bool CWirelessIo<E>::IsInputStreamBoolean(int i) {
  return CInst::IsInputStreamBoolean(i) || OwnAnswers(i, true, wb::kIoAdaptiveStreamBoolean, ClassBooleanStream);
}

template <WirelessEnd E>
bool CWirelessIo<E>::IsOutputStreamBoolean(int i) {
  return CInst::IsOutputStreamBoolean(i) || OwnAnswers(i, false, wb::kIoAdaptiveStreamBoolean, ClassBooleanStream);
}

template <WirelessEnd E>
bool CWirelessIo<E>::IsInputStreamDouble(int i) {
  return CInst::IsInputStreamDouble(i) || OwnAnswers(i, true, wb::kIoAdaptiveStreamDouble, ClassDoubleStream);
}

template <WirelessEnd E>
bool CWirelessIo<E>::IsOutputStreamDouble(int i) {
  return CInst::IsOutputStreamDouble(i) || OwnAnswers(i, false, wb::kIoAdaptiveStreamDouble, ClassDoubleStream);
}

template <WirelessEnd E>
wb::ConnectorTypeList CWirelessIo<E>::GetInputTypes(int i) {
  return kSender && i == 0 ? GetSelectableConnectorTypes() : wb::ConnectorTypeList();
}

template <WirelessEnd E>
wb::ConnectorTypeList CWirelessIo<E>::GetOutputTypes(int i) {
  return !kSender && i == 0 ? GetSelectableConnectorTypes() : wb::ConnectorTypeList();
}

namespace {
// The own connector's type in the record: four bytes at an output, one at an input.
template <bool Sender>
using StoredType = std::conditional_t<Sender, int, BYTE>;
}  // namespace

template <WirelessEnd E>
void CWirelessIo<E>::LoadTypeRecord(CArchive& ar, int fileVersion) {
  // The width read here must equal the one SaveTypeRecord writes, or the flags and everything
  // after them in the archive would be read from the wrong position.
  StoredType<kSender> type = 0;
  BYTE flags = 0;
  ar >> type >> flags;
  const int ownType = MapOldConnectorType(type);
  // Flags of 4 in a version 59 record become kIoFixed alone; in version 60 they pass unchanged
  // into IoFlagsAsLoaded. Zero stays zero in both.
  m_typeFlags = wb::IoFlagsAsLoaded(ownType, fileVersion < 60 && flags != 0 ? static_cast<BYTE>(wb::kIoFixed) : flags);
  if (Own* own = OwnConnector()) own->SetType(ownType);
}

// Without a connector the type written is Template. At a receiver the type is narrowed to one
// byte.
template <WirelessEnd E>
void CWirelessIo<E>::SaveTypeRecord(CArchive& ar) {
  ar << static_cast<StoredType<kSender>>(OwnType()) << m_typeFlags;
}

// The result can be shorter than m_partners, so an index into it need not be the partner's index.
template <WirelessEnd E>
std::vector<typename CWirelessIo<E>::PartnerOwn*> CWirelessIo<E>::PartnerConnectors() const {
  std::vector<PartnerOwn*> connectors;
  connectors.reserve(m_partners.size());
  for (Partner* partner : m_partners)
    if (PartnerOwn* own = partner->OwnConnector()) connectors.push_back(own);
  return connectors;
}

// Only the first partner is asked: if it has no connector the result is null, even when a later
// partner has one.
template <WirelessEnd E>
typename CWirelessIo<E>::PartnerOwn* CWirelessIo<E>::FirstPartnerConnector() const {
  return m_partners.empty() ? nullptr : m_partners.front()->OwnConnector();
}

template <WirelessEnd E>
void CWirelessIo<E>::NameAfterPanel() {
  Own* own = OwnConnector();
  // A name already given is kept. The link check must also come before front(), which is undefined
  // on an empty list.
  if (!GetWirelessName().IsEmpty() || !own || !own->HasLinks()) return;
  // A sender's own connector is an input, so the far end of its link is the link's output; for a
  // receiver it is the link's input. The casts give both arms of the conditional one common type.
  const CLink* first = own->GetLinks().front();
  const CConnectorBase* far = kSender ? static_cast<const CConnectorBase*>(first->GetOutput())
                                      : static_cast<const CConnectorBase*>(first->GetInput());
  const CInst* owner = far ? far->GetOwner() : nullptr;
  const int kind = owner ? owner->GetTypeId() : 0;
  if (kind == TypeIds::ModuleGui_1192 || kind == TypeIds::ModuleGuiSupersed_400) SetWirelessName("Properties");
}

template <WirelessEnd E>
void CWirelessIo<E>::ResendValues(const std::vector<CConnectorOut*>& outputs) {
  if (!m_synth || outputs.empty()) return;
  const int type = OwnType();
  // These types leave before the fan-out count is raised, so each Enter below is paired with its
  // Leave.
  if (IsConnectorTypeInClass(type, ClassStream) || type == View || type == Trigger || type == Preset) return;
  PhasesOf(*m_synth).EnterTriggerFanOut();
  // NewTriggerId is called inside the loop, so the outputs do not share one trigger id.
  for (CConnectorOut* out : outputs) out->SendTrigger(NewTriggerId());
  PhasesOf(*m_synth).LeaveTriggerFanOut();
}

// The header declares both instantiations extern, and the member bodies are defined here, so these
// two lines supply the code that other source files link against. They must follow the definitions
// above.
template class CWirelessIo<WirelessEnd::Sender>;
template class CWirelessIo<WirelessEnd::Receiver>;
