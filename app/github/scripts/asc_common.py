import os, sys, time, base64, jwt, requests

# What the App Store Connect scripts share: the key, the token, the calls, and the wait for the
# build this run uploaded.

API = os.environ.get("ASC_API_BASE", "https://api.appstoreconnect.apple.com").rstrip("/") + "/v1"
POLL_ATTEMPTS = 40
POLL_PAUSE = int(os.environ.get("ASC_POLL_PAUSE", "30"))

KEY_ID = os.environ["ASC_KEY_ID"]
ISSUER_ID = os.environ["ASC_ISSUER_ID"]
KEY = base64.b64decode(os.environ["ASC_KEY_B64"]).decode("utf-8")
BUNDLE_ID = os.environ.get("BUNDLE_ID", "").strip()
PLATFORM = os.environ.get("ASC_PLATFORM", "").strip() or "IOS"
BUILD_NUMBER = os.environ.get("BUILD_NUMBER", "").strip()


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def token():
    now = int(time.time())
    claims = {"iss": ISSUER_ID, "iat": now, "exp": now + 1200, "aud": "appstoreconnect-v1"}
    return jwt.encode(claims, KEY, algorithm="ES256", headers={"kid": KEY_ID, "typ": "JWT"})


def call(method, path, params=None, body=None, check=True):
    response = requests.request(method, API + path, params=params, json=body, timeout=60,
                                headers={"Authorization": "Bearer " + token(), "Content-Type": "application/json"})
    if not check:
        return response
    if response.status_code >= 300:
        fail("App Store Connect API error %s: %s" % (response.status_code, response.text))
    return response.json().get("data") if response.content else None


def uploaded_build(app_id):
    # Only the build this run uploaded counts: the app may hold other processed builds.
    for _ in range(POLL_ATTEMPTS):
        builds = call("GET", "/builds", {
            "filter[app]": app_id,
            "filter[processingState]": "VALID",
            "filter[preReleaseVersion.platform]": PLATFORM,
            "filter[version]": BUILD_NUMBER,
            "limit": 200,
        }) or []
        for build in builds:
            if build.get("attributes", {}).get("version") == BUILD_NUMBER:
                return build["id"]
        time.sleep(POLL_PAUSE)
    return None


def find_app(empty_bundle_message):
    if not BUNDLE_ID:
        fail(empty_bundle_message)
    if not BUILD_NUMBER:
        fail("BUILD_NUMBER is empty: the uploaded build's number is not known.")
    apps = call("GET", "/apps", {"filter[bundleId]": BUNDLE_ID}) or []
    if not apps:
        fail("No App Store Connect app found for bundle id " + BUNDLE_ID)
    return apps[0]["id"]
