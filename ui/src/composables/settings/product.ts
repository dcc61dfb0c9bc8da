// Tessaline's own addresses, in one place: the Help section's contact and the About section's site.
export const CONTACT_EMAIL = "support@tessaline.invalid";
export const WEBSITE_URL = "https://tessaline.invalid";

/** The site as the About button opens it, so visits from the program can be told apart. */
export function websiteVisitUrl(): string {
  return `${WEBSITE_URL}/?source=app`;
}

export function websiteHost(): string {
  return new URL(WEBSITE_URL).host;
}
