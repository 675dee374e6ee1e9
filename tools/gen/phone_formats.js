// Prints, as JSON, the national number formats of every region in libphonenumber's metadata (the
// npm package google-libphonenumber): for each format its pattern, its leading-digit patterns and
// its national-prefix formatting rule, in the metadata's order. Run by hand from gen_comms.py;
// never at run time.
//   NODE_PATH=<folder holding node_modules> node phone_formats.js > formats.json
const lib = require('google-libphonenumber');
const u = lib.PhoneNumberUtil.getInstance();
const out = {};
for (const region of u.getSupportedRegions()) {
  const m = u.getMetadataForRegion(region);
  if (!m) continue;
  out[region] = {
    national_prefix: m.getNationalPrefix() || null,
    // Regions that share a calling code and carry no formats of their own format numbers as
    // the code's main region does.
    main_region: u.getRegionCodeForCountryCode(m.getCountryCode()),
    formats: m.numberFormatArray().map((f) => ({
      pattern: f.getPattern(),
      format: f.getFormat(),
      leading: f.leadingDigitsPatternArray(),
      national_rule: f.getNationalPrefixFormattingRule() || null,
    })),
  };
}
console.log(JSON.stringify(out, null, 1));
