// A colour input can only hold "#rrggbb"; any other colour text shows as black there.
const HEX_COLOUR = /^#[0-9a-f]{6}$/i;

export function pickerValue(text: string | null | undefined): string {
  return text && HEX_COLOUR.test(text) ? text.toLowerCase() : "#000000";
}
