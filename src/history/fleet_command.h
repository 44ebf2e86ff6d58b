#pragma once
// `serwer pozycje <Aktualne.txt> <out>`: the fleet as it stands, one point per vehicle, in the
// format the output's extension names (.gpx waypoints, .kml placemarks, .geojson points, .csv).
// It only reads, so it works beside a running server.
#include <cstdio>
#include <string>
#include <vector>

namespace serwer {

inline constexpr char kFleetCommandWord[] = "pozycje";

// `arguments`: the words after "pozycje". Messages go to `errors`. Returns the exit status: 0
// done, 1 an input that cannot be read or an output that cannot be written (nothing written
// then), 2 wrong arguments.
int RunFleetCommand(const std::vector<std::string>& arguments, std::FILE* errors);

}  // namespace serwer
