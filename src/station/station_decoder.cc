#include "station/station_decoder.h"

#include "station/emit_decoder.h"
#include "station/sportident_decoder.h"

namespace pivex::station {

std::unique_ptr<StationDecoder> make_decoder(StationKind kind) {
  switch (kind) {
    case StationKind::SportIdent: return std::make_unique<si::SportIdentDecoder>();
    case StationKind::EmitMtr: return std::make_unique<emit::EmitDecoder>(emit::EmitUnit::Mtr);
    case StationKind::Emit250: return std::make_unique<emit::EmitDecoder>(emit::EmitUnit::Reader250);
  }
  return std::make_unique<si::SportIdentDecoder>();
}

}  // namespace pivex::station
