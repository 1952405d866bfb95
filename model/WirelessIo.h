// CWirelessIo<E>: what a wireless output (CInstWirelessOut) and a wireless input
// (CInstWirelessIn) share, written once over the end of the wireless link they stand at. Each
// has one connector of its own on the wireless side (input 0 of an output, output 0 of an input)
// whose type, with the type flags (ModuleIoTypeFlags), decides what the link carries, and a list
// of partners at the other end (the inputs an output feeds, the outputs that feed an input).
// Shared here: the flags and the predicates they answer for that connector, the selectable types,
// the type and flags of the record, the partner list with its connectors and the matching of
// partners, the "Properties" name that a property panel at the far end gives a nameless
// component, and the resending of values after the engine's start-up.
#pragma once

#include <type_traits>
#include <vector>

#include "model/Inst.h"

class CConnectorIn;
class CConnectorOut;
class CInstWirelessIn;
class CInstWirelessOut;

enum class WirelessEnd { Sender, Receiver };

template <WirelessEnd E>
class CWirelessIo : public CInst {
 public:
  static constexpr bool kSender = E == WirelessEnd::Sender;
  // The connector on the wireless side.
  using Own = std::conditional_t<kSender, CConnectorIn, CConnectorOut>;
  // The components at the other end, and their connectors on the wireless side.
  using Partner = std::conditional_t<kSender, CInstWirelessIn, CInstWirelessOut>;
  using PartnerOwn = std::conditional_t<kSender, CConnectorOut, CConnectorIn>;

  virtual CString GetWirelessName() = 0;
  virtual void SetWirelessName(const CString& name) = 0;

  BYTE GetTypeFlags() const { return m_typeFlags; }
  void SetTypeFlags(BYTE flags) { m_typeFlags = flags; }

  // The own connector's type and the wireless name are these (the name case-sensitive).
  bool Matches(int type, const CString& name) { return type == OwnType() && name == GetWirelessName(); }
  // A wireless component of either end with the own connector's type and the same name; false
  // for null.
  template <WirelessEnd F>
  bool Matches(CWirelessIo<F>* other) {
    return other && Matches(other->OwnType(), other->GetWirelessName());
  }
  void AppendPartners(std::vector<Partner*>& list) const { list.insert(list.end(), m_partners.begin(), m_partners.end()); }

  // The own connector answers true when the base rule does, when the matching adaptive bit is
  // set, or when the component is not fixed and its type is in the matching class; a connector
  // of the other side answers as any component's.
  bool IsInputTemplate(int i) override;
  bool IsOutputTemplate(int i) override;
  bool IsInputStream(int i) override;
  bool IsOutputStream(int i) override;
  bool IsInputStreamBoolean(int i) override;
  bool IsOutputStreamBoolean(int i) override;
  bool IsInputStreamDouble(int i) override;
  bool IsOutputStreamDouble(int i) override;
  // The selectable types for the own connector, nothing for others.
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;

 protected:
  using CInst::CInst;

  Own* OwnConnector() const;
  // Template without the connector.
  int OwnType() const;
  bool Fixed() const;
  // The start of the record: the own connector's type (four bytes at an output, one at an input),
  // then the flags. Read, an old type number is mapped, and before file version 60 any flags only
  // said "fixed".
  void LoadTypeRecord(CArchive& ar, int fileVersion);
  void SaveTypeRecord(CArchive& ar);
  // The partners' connectors on the wireless side, in partner order (partners without one
  // skipped); the first partner's, null without partners.
  std::vector<PartnerOwn*> PartnerConnectors() const;
  PartnerOwn* FirstPartnerConnector() const;
  // When the own connector is linked and the name is empty, a property panel at the far end of
  // its first link names the component "Properties".
  void NameAfterPanel();
  // After the engine's start-up pass: one fresh trigger from each of the outputs, inside the
  // engine's fan-out count, unless the link carries a stream, View, Trigger or Preset.
  void ResendValues(const std::vector<CConnectorOut*>& outputs);

  BYTE m_typeFlags = 0;
  DWORD m_setTypePass = 0xFFFFFFFFu;  // R2L_SetInOutType: a wave that comes round again ends
  std::vector<Partner*> m_partners;

 private:
  template <WirelessEnd>
  friend class CWirelessIo;

  bool OwnAnswers(int i, bool input, BYTE adaptiveBit, int typeClass);
};

extern template class CWirelessIo<WirelessEnd::Sender>;
extern template class CWirelessIo<WirelessEnd::Receiver>;
