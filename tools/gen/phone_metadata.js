// Prints, as JSON, the dialling facts of every region in libphonenumber's metadata (the npm
// package google-libphonenumber): calling code, international prefixes, national (trunk)
// prefix, the possible lengths of fixed-line numbers and the area-code length of the example
// fixed-line number. Run by hand from gen_countries.py; never at run time.
//   NODE_PATH=<folder holding node_modules> node phone_metadata.js > phone.json
const lib = require('google-libphonenumber');
const u = lib.PhoneNumberUtil.getInstance();
const out = {};
for (const region of u.getSupportedRegions()) {
  const m = u.getMetadataForRegion(region);
  if (!m) continue;
  const fixed = m.getFixedLine().possibleLengthArray();
  const general = m.getGeneralDesc().possibleLengthArray();
  const ex = u.getExampleNumberForType(region, lib.PhoneNumberType.FIXED_LINE);
  out[region] = {
    country_code: m.getCountryCode(),
    international_prefix: m.getInternationalPrefix() || null,
    preferred_international_prefix: m.getPreferredInternationalPrefix() || null,
    national_prefix: m.getNationalPrefix() || null,
    fixed_line_lengths: fixed.length ? fixed : general,
    example_fixed_line: ex ? u.getNationalSignificantNumber(ex) : null,
    area_code_length: ex ? u.getLengthOfGeographicalAreaCode(ex) : null,
  };
}
console.log(JSON.stringify(out, null, 1));
